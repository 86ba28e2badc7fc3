#pragma once
#include <QString>
#include <exception>

namespace pluvenor {

// The one exception type of the core. It carries the program's own message (Chinese,
// as the user sees it); window handlers show it after "出错：".
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace pluvenor
