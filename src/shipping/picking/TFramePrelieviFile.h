#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>

class QFileSystemWatcher;
class QListWidget;

// "Prelievi": the batch files (*.pl) that the terminals leave in the folder "files" of
// the installation tree, listed again whenever the folder changes. A file is dragged
// onto the picking rows by its plain name (mime type MimeFile).
class TFramePrelieviFile : public QWidget {
    Q_OBJECT
public:
    static inline const QString MimeFile = QStringLiteral("application/x-kanvatra-file-prelievi");
    // The folder from the environment variable KVA_CARTELLA_FILE_PRELIEVI when set, else
    // "files" of the installation tree (the folder above the program's).
    static QString CartellaPredefinita();

    explicit TFramePrelieviFile(QWidget* parent = nullptr);

    QString Cartella() const { return cartella_; }
    void ImpostaCartella(const QString& cartella);
    // Full path of a plain file name inside the folder; empty for anything else
    // (paths, "..", names that do not exist).
    QString PercorsoFile(const QString& nome) const;
    void ElencaFilePrelievi();
    // Pause the folder watch while a file is read, and take it up again.
    void SospendiControllo();
    void RiprendiControllo();
    // The names listed, in order.
    QStringList FileElencati() const;
    QString FileCorrente() const;

signals:
    void elencoAggiornato();

private:
    void osserva();
    QString cartella_;
    QListWidget* lista_ = nullptr;
    QFileSystemWatcher* controllo_ = nullptr;
    bool sospeso_ = false;
};
