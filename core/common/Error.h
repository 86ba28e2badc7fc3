#pragma once
#include <QString>
#include <exception>

namespace pluvenor {

// The one exception type of the core. It carries the program's own message (Chinese,
// as the user sees it); window handlers show it after "出错：".
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) { }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The message of a result that overflows a double (inputs far outside any design range):
// no report shows "inf" or "nan".
inline QString OutOfRangeMessage()
{
    return QStringLiteral(u"计算结果超出数值范围，请检查输入的数值");
}

} // namespace pluvenor
