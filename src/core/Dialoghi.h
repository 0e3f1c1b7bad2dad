#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class QUrl;

// Every modal question or choice of the program asks this seam before it
// opens a window. In normal runs the seam is off and the caller shows the
// real window; tests switch it on and script the answers, so nothing ever
// waits for a user.
struct RichiestaDialogo {
    QString genere;            // "messaggio", "login"; other kinds of dialog add their own
    QString titolo;
    QString testo;
    QString dettaglio;
    int pulsanti = 0;
    bool mostraDettaglio = false;
    int tipo = -1;             // message type (0 information ... 3 warning); -1 when not a message
    // What a form-like dialog shows when it opens ("login": utente, host,
    // database, porta, ricordaVisibile; never a password).
    QVariantMap valori;
};

class RisposteDialoghi {
public:
    void attiva(bool attiva) { attiva_ = attiva; }
    bool attiva() const { return attiva_; }

    // Queues the answer for the next dialog that asks.
    void push(QVariant risposta) { coda_.append(std::move(risposta)); }

    // Off: std::nullopt, the caller shows its window. On: records the request
    // and returns the next queued answer, or `predefinita` when the queue is
    // empty; never blocks.
    std::optional<QVariant> rispondi(const RichiestaDialogo& richiesta,
                                     const QVariant& predefinita);

    const QList<RichiestaDialogo>& richieste() const { return richieste_; }
    int inAttesa() const { return int(coda_.size()); }   // answers not yet taken

    // Forgets the recorded requests and the queued answers (stays on or off).
    void azzera();

private:
    bool attiva_ = false;
    QList<QVariant> coda_;
    QList<RichiestaDialogo> richieste_;
};

// The one seam of the process.
RisposteDialoghi& risposte();

// The save-file dialog, request "file_salva": `titolo` is its caption, valori
// "filtro" (Qt filter text, "CSV (*.csv)") and "cartella" (where it opens, or
// the file it proposes: "ORD_FOR_12.pdf").
// The answer, scripted or chosen, is the file name; empty when cancelled.
QString ChiediFileSalva(const QString& titolo, const QString& filtro, const QString& cartella = {});

// The open-file dialog with several files allowed, request "file_apri"
// (valori "filtro" and "cartella" as above). The answer, scripted (a
// QStringList, or a QString for one file) or chosen, is the files in the
// order given; empty when cancelled.
QStringList ChiediFileApri(const QString& titolo, const QString& filtro, const QString& cartella = {});

// The desktop's "open" action for an address or a file, request "apri_url"
// (testo = the URL): with the seam on, nothing is launched.
void ApriUrl(const QUrl& url);
