#pragma once
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>

class QTcpSocket;

// An access terminal on loopback, in a thread of its own (the client blocks
// the main thread while it waits for a reply). It listens on a free port,
// reads the frames of each connection, checks their layout (STX, length,
// 0x01, command, terminal number, checksum, ETX), records them and answers
// as told.
class SimulatoreTerminale : public QThread {
public:
    enum class Modo {
        Buona,       // a well-formed reply frame echoing command and terminal
        Fissa,       // the bytes given to impostaRisposta, once per frame
        Silenzio,    // reads the frames, answers nothing
        SenzaEtx,    // answers with bytes that never include an ETX, until the client goes
        Chiudi,      // closes the connection as soon as a frame arrives
        Goccia,      // STX and a length of 255, then one ETX every 20 ms: each read of the
                     // client ends at once and the reply covers its length only at the 255th
    };

    struct Frame {
        QByteArray byte;        // the whole frame as received
        int comando = -1;
        int terminale = -1;
        QByteArray dati;
        QString errore;         // empty when the frame is well formed
    };

    explicit SimulatoreTerminale(int numeroTerminale = -1);
    ~SimulatoreTerminale() override;

    // Starts listening; returns once the port is known.
    void avvia();
    int porta() const { return porta_; }

    void impostaModo(Modo modo) { modo_ = modo; }
    void impostaRisposta(const QByteArray& risposta);
    // Bytes sent in SenzaEtx mode before it gives up on its own.
    void impostaLimiteSenzaEtx(int byte) { limiteSenzaEtx_ = byte; }

    QList<Frame> frames() const;
    int connessioni() const { return connessioni_; }
    int chiusure() const { return chiusure_; }   // connections the client has closed
    int byteInviati() const { return byteInviati_; }   // in SenzaEtx and Goccia modes
    // Waits (keeping the caller's events going) until `n` connections were closed.
    bool attendiChiusure(int n, int ms = 3000) const;

    // The frame checksum as terminals compute it.
    static quint16 checksum(const QByteArray& corpo);
    // A well-formed frame: STX, L, 0x01, command, terminal, data, checksum, ETX.
    static QByteArray frame(int comando, int terminale, const QByteArray& dati);

protected:
    void run() override;

private:
    void servi(QTcpSocket& s);
    bool rispondi(QTcpSocket& s, const Frame& f);
    Frame esamina(const QByteArray& byte) const;

    int numeroTerminale_;
    std::atomic<int> porta_{0};
    std::atomic<bool> ferma_{false};
    std::atomic<Modo> modo_{Modo::Buona};
    std::atomic<int> connessioni_{0};
    std::atomic<int> chiusure_{0};
    std::atomic<int> byteInviati_{0};
    std::atomic<int> limiteSenzaEtx_{1 << 20};
    mutable QMutex mutex_;
    QByteArray risposta_;
    QList<Frame> frames_;
};
