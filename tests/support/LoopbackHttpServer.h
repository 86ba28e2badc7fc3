#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests of the program's network features:
// each path answers with a scripted status, headers and body. No test reaches the internet.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

class LoopbackHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Send only this many bytes of the body, then keep the connection open (a slow
        // download that a test cancels); -1 sends it all.
        qsizetype stallAfter = -1;
        // false: no Content-Length, the body ends when the connection closes (a server
        // that does not say how much is coming).
        bool sendLength = true;
    };

    LoopbackHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRead(socket); });
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void answer(const QByteArray &path, Answer a) { m_answers.insert(path, std::move(a)); }
    // Request lines and headers as received, one entry per request.
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    void onRead(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        buffer.clear();
        m_requests << head;
        const QList<QByteArray> parts = head.split('\n').value(0).trimmed().split(' ');
        const QByteArray path = parts.value(1);
        const auto it = m_answers.constFind(path);
        Answer a = it == m_answers.constEnd() ? Answer{404, "not found"} : *it;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(a.status) + (a.status < 400 ? " OK" : " Error") + "\r\n";
        if (a.sendLength)
            response += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        for (const auto &[name, value] : a.headers)
            response += name + ": " + value + "\r\n";
        response += "Connection: close\r\n\r\n";
        socket->write(response);
        if (a.stallAfter < 0) {
            socket->write(a.body);
            socket->disconnectFromHost();
        } else {
            socket->write(a.body.left(a.stallAfter));
            socket->flush();
        }
    }

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QByteArray> m_requests;
};
