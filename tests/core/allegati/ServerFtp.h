/*
 * Ties a child server process to the lifetime of one object: the constructor picks a port, starts
 * the process and waits until it accepts connections, and the destructor ends it. Failure to start
 * is reported only through pronto(), so check that before anything else. The file helpers work
 * directly on the served folder, which lets a test prepare or verify content without going through
 * FTP.
 */
#pragma once
#include "core/allegati/Ftp.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

// A real FTP server on loopback for one test: Debian's pyftpdlib serving a
// temporary folder, started on a free port and stopped by its own PID.
class ServerFtp {
public:
    ServerFtp() {
        // Listening on port 0 makes the system choose a free port. The listener must close before
        // the child can bind the same number.
        QTcpServer libero;
        libero.listen(QHostAddress::LocalHost, 0);
        porta_ = libero.serverPort();
        libero.close();
        processo_.setProgram("/usr/bin/python3");
        processo_.setArguments({"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(porta_), "-w",
                                "-d", radice_.path(), "-u", "kvaftp", "-P", password()});
        processo_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo_.setStandardOutputFile(QProcess::nullDevice());
        processo_.start();
        // A started process is not yet a listening one, hence the second wait; it is skipped if
        // the start failed.
        pronto_ = processo_.waitForStarted(5000) && attendiPorta();
    }
    ~ServerFtp() {
        // processId() is 0 when nothing runs, and kill() with 0 would signal the test's own
        // process group.
        if (processo_.processId() > 0) ::kill(pid_t(processo_.processId()), SIGTERM);
        if (!processo_.waitForFinished(3000)) {
            if (processo_.processId() > 0) ::kill(pid_t(processo_.processId()), SIGKILL);
            processo_.waitForFinished(3000);
        }
    }
    bool pronto() const { return pronto_; }
    static QString password() { return QStringLiteral("segreta-Pw1"); }
    ftp::Impostazioni impostazioni() const { return {"127.0.0.1", porta_, "kvaftp", password()}; }
    QString percorso(const QString& nome) const { return radice_.filePath(nome); }
    bool esiste(const QString& nome) const { return QFile::exists(percorso(nome)); }
    // A missing or unreadable file gives an empty array, the same as an empty file; use esiste()
    // to tell them apart.
    QByteArray contenuto(const QString& nome) const {
        QFile f(percorso(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void scrivi(const QString& nome, const QByteArray& dati) const {
        QFile f(percorso(nome));
        if (f.open(QIODevice::WriteOnly)) f.write(dati);
    }

private:
    // Python starts slowly on a busy machine: up to half a minute.
    bool attendiPorta() {
        QElapsedTimer attesa;
        attesa.start();
        while (attesa.elapsed() < 30000) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(porta_));
            if (s.waitForConnected(100)) return true;
            QThread::msleep(50);
        }
        return false;
    }
    QTemporaryDir radice_;
    int porta_ = 0;
    QProcess processo_;
    bool pronto_ = false;
};
