/*
 * Each dialog function describes its request, offers it to the one seam of the process, and opens
 * a real window only when the seam returns no value. Scripted and real answers leave in the same
 * form, so callers cannot tell them apart. The queued answers and the recorded requests are state
 * shared by all three functions, consumed in the order the calls are made.
 */
#include "core/Dialoghi.h"
#include "core/KvaApplication.h"
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

std::optional<QVariant> RisposteDialoghi::rispondi(const RichiestaDialogo& richiesta,
                                                   const QVariant& predefinita) {
    if (!attiva_)
        return std::nullopt;
    // Recorded before the queue is looked at, so a request that falls back to the default is
    // listed too. With one answer queued and two requests, the first takes it, the second gets
    // predefinita, and both are recorded.
    richieste_.append(richiesta);
    if (coda_.isEmpty())
        return predefinita;
    return coda_.takeFirst();
}

void RisposteDialoghi::azzera() {
    coda_.clear();
    richieste_.clear();
}

RisposteDialoghi& risposte() {
    static RisposteDialoghi istanza;
    return istanza;
}

QString ChiediFileSalva(const QString& titolo, const QString& filtro, const QString& cartella) {
    RichiestaDialogo r;
    r.genere = QStringLiteral("file_salva");
    r.titolo = titolo;
    r.valori = {{QStringLiteral("filtro"), filtro}, {QStringLiteral("cartella"), cartella}};
    // Tests whether the seam answered, not what it said: an empty string still returns here and
    // reads as cancelled.
    if (const auto risposta = risposte().rispondi(r, QString()))
        return risposta->toString();
    QFileDialog dialogo(QApplication::activeWindow(), titolo, cartella, filtro);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    KvaApplication::impostaDialogoFile(dialogo);
    return dialogo.exec() == QDialog::Accepted ? dialogo.selectedFiles().value(0) : QString();
}

QStringList ChiediFileApri(const QString& titolo, const QString& filtro, const QString& cartella) {
    RichiestaDialogo r;
    r.genere = QStringLiteral("file_apri");
    r.titolo = titolo;
    r.valori = {{QStringLiteral("filtro"), filtro}, {QStringLiteral("cartella"), cartella}};
    if (const auto risposta = risposte().rispondi(r, QStringList())) {
        QStringList file = risposta->toStringList();
        // A scripted empty QString converts to a list holding one empty name; dropping it gives
        // the empty list that means cancelled.
        file.removeAll(QString());
        return file;
    }
    QFileDialog dialogo(QApplication::activeWindow(), titolo, cartella, filtro);
    dialogo.setFileMode(QFileDialog::ExistingFiles);
    KvaApplication::impostaDialogoFile(dialogo);
    return dialogo.exec() == QDialog::Accepted ? dialogo.selectedFiles() : QStringList();
}

void ApriUrl(const QUrl& url) {
    RichiestaDialogo richiesta;
    richiesta.genere = QStringLiteral("apri_url");
    richiesta.testo = url.toString();
    // Even the null default counts as an answer, so the desktop is reached only with the seam off.
    if (risposte().rispondi(richiesta, QVariant())) return;
    QDesktopServices::openUrl(url);
}
