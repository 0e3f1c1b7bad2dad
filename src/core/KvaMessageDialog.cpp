/*
 * Shows messages to the user and turns exceptions into readable ones. Each message ends in
 * MostraMessaggio, which takes a scripted answer if there is one, writes to the log when the
 * program has no widgets, and otherwise runs the dialog. MostraErroreDB chooses the text of a
 * database error from several sources in a fixed order and keeps the server's full message as the
 * detail.
 */
#include "core/KvaMessageDialog.h"
#include "core/Dialoghi.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TMessage_Frm.h"
#include "db/Errors.h"
#include "db/Segreti.h"
#include <QApplication>
#include <QDebug>
#include <QRegularExpression>
#include <stdexcept>

namespace KvaMessageDialog {

namespace {

// "\r\n" comes first in the pattern so that the pair counts as one break; tried after "\r" it
// would add an empty line. An empty text gives one empty line, not none.
QStringList righe(const QString& testo) {
    static const QRegularExpression interruzione(QStringLiteral("\r\n|\r|\n"));
    return testo.split(interruzione);
}

constexpr int kTuttiIPulsanti = 0x7F;   // bits above 6 are ignored

// The button Enter presses: "Si", else "Ok"; 0 when neither is shown.
int pulsantePredefinito(int pulsanti) {
    if (pulsanti & Si) return Si;
    if (pulsanti & Ok) return Ok;
    return 0;
}

// A scripted answer is the bit of a button shown, or an empty QVariant for
// the close box. Anything else is a mistake in the script.
int esitoRispostaScriptata(const QVariant& risposta, int pulsanti) {
    if (!risposta.isValid() || risposta.isNull())
        return EsitoAnnulla;
    bool ok = false;
    const int bit = risposta.toInt(&ok);
    // EsitoPulsante matches the whole value, so an answer combining two buttons gives -1 and is
    // refused, like a button the message does not show.
    const int esito = ok ? EsitoPulsante(bit) : -1;
    if (esito < 0 || !(pulsanti & kTuttiIPulsanti & bit))
        throw std::invalid_argument(
            QStringLiteral("Risposta %1 non valida per un messaggio con pulsanti %2")
                .arg(risposta.toString()).arg(pulsanti).toStdString());
    return esito;
}

QString testoEccezione(const std::exception& e) {
    if (auto* k = dynamic_cast<const EKvaError*>(&e))
        return k->messaggio();
    return QString::fromUtf8(e.what());
}

}  // namespace

QString TitoloTipo(int tipo) {
    switch (tipo) {
    case TipoInformazione: return QStringLiteral("Informazione");
    case TipoConferma: return QStringLiteral("Conferma");
    case TipoErrore: return QStringLiteral("Errore");
    case TipoAttenzione: return QStringLiteral("Attenzione");
    default: return {};
    }
}

// -1 means that the value is not exactly one known button; the check of scripted answers relies on
// it.
int EsitoPulsante(int pulsante) {
    switch (pulsante) {
    case Si: return EsitoSi;
    case No: return EsitoNo;
    case Ok: return EsitoOk;
    case Annulla: return EsitoAnnulla;
    case SiATutti: return EsitoSiATutti;
    case NoATutti: return EsitoNoATutti;
    case Guida: return EsitoGuida;
    default: return -1;
    }
}

int MessaggioDlg(const QString& testo, int tipo, int pulsanti, int riservato) {
    return MostraMessaggio(testo, TitoloTipo(tipo), tipo, pulsanti, false, QString(), riservato);
}

int MostraMessaggio(const QString& testo, const QString& titolo, int tipo, int pulsanti,
                    bool mostraDettaglio, const QString& dettaglio, int /*riservato*/) {
    RichiestaDialogo richiesta;
    richiesta.genere = QStringLiteral("messaggio");
    richiesta.titolo = titolo;
    richiesta.testo = testo;
    richiesta.dettaglio = dettaglio;
    richiesta.pulsanti = pulsanti;
    richiesta.mostraDettaglio = mostraDettaglio;
    richiesta.tipo = tipo;
    // The default is offered to the script as a QVariant, empty when neither "Si" nor "Ok" is
    // shown.
    const int predefinito = pulsantePredefinito(pulsanti);
    if (auto risposta = risposte().rispondi(richiesta, predefinito ? QVariant(predefinito) : QVariant()))
        return esitoRispostaScriptata(*risposta, pulsanti);

    // A program without widgets (the administration tool) can only write it.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning().noquote() << titolo << ":" << mascheraSegreti(testo);
        // Nobody can answer here, so the default button counts as pressed: a question showing "Si"
        // returns EsitoSi. Without a default the result is EsitoAnnulla.
        return predefinito ? EsitoPulsante(predefinito) : int(EsitoAnnulla);
    }
    TMessage_Frm finestra;
    finestra.Prepara(testo, titolo, tipo, pulsanti, mostraDettaglio, dettaglio);
    return finestra.exec();
}

// The first source that gives a text wins: deadlock, the errori_db table, the foreign key message,
// then the server's own words. Exceptions that are not EDatabaseError skip all this and show their
// message without detail, which also makes the static_casts below valid.
void MostraErroreDB(const std::exception& e) {
    const QString messaggio = testoEccezione(e);
    if (!dynamic_cast<const EDatabaseError*>(&e)) {
        MostraMessaggio(messaggio, QStringLiteral("Errore di Sistema"), TipoErrore, Ok, false, QString());
        return;
    }

    QString riga;
    PrimaRiga(messaggio, riga);

    QString testo;
    bool trovato = false;
    if (static_cast<const EDatabaseError&>(e).stallo()) {
        testo = TestoStallo;
        trovato = true;
    } else if (MDPrincipale) {
        // parola_chiave is part of a LIKE pattern, so "%" and "_" inside it act as wildcards. When
        // several keywords match, the alphabetically first descrizione is shown.
        RowSet trovate = MDPrincipale->DB2.query(
            "SELECT DISTINCT descrizione FROM errori_db"
            " WHERE :riga LIKE '%' || parola_chiave || '%'"
            " ORDER BY descrizione",
            {{QStringLiteral("riga"), riga}});
        if (!trovate.isEmpty()) {
            testo = trovate.at(0, QStringLiteral("descrizione")).asString();
            trovato = true;
        }
    }
    // 23503 is the SQLSTATE of a foreign key violation. Coming after errori_db, the generated text
    // never replaces a configured one; an empty result falls through to the server's text.
    if (!trovato && static_cast<const EDatabaseError&>(e).sqlState() == QLatin1String("23503")) {
        testo = TestoVincoloEsterno(static_cast<const EDatabaseError&>(e));
        trovato = !testo.isEmpty();
    }
    if (!trovato && !EstraiTestoErrore(messaggio, testo))
        testo = QStringLiteral("Errore Non Codificato");

    MostraMessaggio(testo, QStringLiteral("Errore di Database"), TipoErrore, Ok, true, messaggio);
}

QString TestoVincoloEsterno(const EDatabaseError& e) {
    const EDatabaseError::Campi& c = e.campi();
    if (c.vincolo.isEmpty() || c.tabella.isEmpty()) return {};
    // The server's own names, in any language: the table whose key is
    // missing or still used is the quoted name that is neither the
    // constraint nor the referencing table (which the error names).
    static const QRegularExpression quotato(QStringLiteral("\"([^\"]+)\""));
    QStringList nomi;
    for (auto it = quotato.globalMatch(c.primario); it.hasNext();) nomi << it.next().captured(1);
    // With "clienti", "fk_ordini", "ordini" the constraint is at 1 and 3 > 2, so a row still in
    // use was deleted or changed. With "ordini", "fk_ordini" 2 > 2 fails, so the referenced row is
    // missing.
    const qsizetype posVincolo = nomi.indexOf(c.vincolo);
    if (posVincolo < 0) return {};
    // Takes the key value from the detail: "(codice)=(A12)" gives "A12". The greedy match runs to
    // the last ")", so a value containing parentheses stays whole.
    static const QRegularExpression chiave(QStringLiteral("\\)=\\((.*)\\)"));
    const QString valore = chiave.match(c.dettaglio).captured(1);
    const auto leggibile = [](QString nome) { return nome.replace(QLatin1Char('_'), QLatin1Char(' ')); };
    // A delete or rename names the referenced table before the constraint
    // and the referencing one after it; an insert names only the referencing one.
    if (nomi.size() > posVincolo + 1)
        return QStringLiteral("Impossibile eliminare o modificare %1: è ancora usato da %2")
            .arg(valore.isEmpty() ? QStringLiteral("il dato") : valore, leggibile(c.tabella));
    // Anchored to the end of the detail, where the referenced table is the last quoted name, with
    // or without a final period.
    static const QRegularExpression tabellaDettaglio(QStringLiteral("\"([^\"]+)\"\\.?\\s*$"));
    const QString riferita = tabellaDettaglio.match(c.dettaglio).captured(1);
    return QStringLiteral("Impossibile salvare: %1 non esiste in %2")
        .arg(valore.isEmpty() ? QStringLiteral("il dato indicato") : valore,
             riferita.isEmpty() ? QStringLiteral("archivio") : leggibile(riferita));
}

// False means no marker was found, yet testo then holds the whole message; MostraErroreDB replaces
// it with its generic text.
bool EstraiTestoErrore(const QString& messaggio, QString& testo) {
    QString marcatore = QStringLiteral("ERROR:");
    qsizetype posizione = messaggio.indexOf(marcatore);
    if (posizione < 0) {
        // The first search cannot find the Italian marker, because in "ERRORE:" an "E" stands
        // between "ERROR" and the colon.
        marcatore = QStringLiteral("ERRORE:");
        posizione = messaggio.indexOf(marcatore);
    }
    if (posizione < 0) {
        testo = messaggio;
        return false;
    }
    // The server writes two blanks after the colon.
    testo = messaggio.mid(posizione + marcatore.size() + 2);
    // Cuts the server's call context and what follows it; any lines before it stay in the text.
    qsizetype contesto = testo.indexOf(QLatin1String("CONTEXT:"));
    if (contesto < 0)
        contesto = testo.indexOf(QLatin1String("CONTESTO:"));
    if (contesto >= 0)
        testo.truncate(contesto);
    return true;
}

void PrimaRiga(const QString& messaggio, QString& riga) {
    for (qsizetype i = 0; i < messaggio.size(); ++i) {
        // Stopping at either character means a "\r\n" ending leaves no stray "\r" in riga.
        if (messaggio[i] == QLatin1Char('\r') || messaggio[i] == QLatin1Char('\n')) {
            riga = messaggio.left(i);
            return;
        }
    }
}

// Longest by number of characters, not by drawn width; among equals the first is kept.
QString RigaPiuLunga(const QString& testo) {
    QString piuLunga;
    for (const QString& r : righe(testo))
        if (r.size() > piuLunga.size())
            piuLunga = r;
    return piuLunga;
}

int ContaRighe(const QString& testo) {
    // The number of line breaks plus two, that is one more than the lines: "a\nb" gives 2 - 1 + 2
    // = 3, and an empty text gives 2.
    return int(righe(testo).size()) - 1 + 2;
}

}  // namespace KvaMessageDialog
