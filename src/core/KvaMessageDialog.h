#pragma once
#include <QString>
#include <exception>

// The program's own modal message box and the translation of database errors
// into readable Italian texts. Texts use "\r" as line break ("\n" and "\r\n"
// are shown as line breaks too).
class EDatabaseError;

namespace KvaMessageDialog {

// Bits of the `pulsanti` argument; the buttons appear left to right in this order.
enum Pulsante : int {
    Si = 1,
    No = 2,
    Ok = 4,
    Annulla = 8,
    SiATutti = 16,
    NoATutti = 32,
    Guida = 64,
};

// What the dialog returns: the result of the button pressed; the close box
// gives EsitoAnnulla.
enum Esito : int {
    EsitoGuida = 0,
    EsitoOk = 1,
    EsitoAnnulla = 2,
    EsitoSi = 6,
    EsitoNo = 7,
    EsitoNoATutti = 9,
    EsitoSiATutti = 10,
};

// Message types (`tipo`).
enum Tipo : int {
    TipoInformazione = 0,
    TipoConferma = 1,
    TipoErrore = 2,
    TipoAttenzione = 3,
};

// The title of a message type; empty outside 0..3.
QString TitoloTipo(int tipo);
// The result of one button bit; -1 when `pulsante` is not one of the seven bits.
int EsitoPulsante(int pulsante);

// The message with the title of its type and no detail.
int MessaggioDlg(const QString& testo, int tipo, int pulsanti, int riservato = 0);

// Builds the message window and shows it modally. With the dialog seam on
// (core/Dialoghi.h) a queued answer is the bit of the button pressed (an empty
// QVariant is the close box); with nothing queued the default button answers
// ("Si" or "Ok"; the close box when neither is shown).
int MostraMessaggio(const QString& testo, const QString& titolo, int tipo, int pulsanti,
                    bool mostraDettaglio, const QString& dettaglio, int riservato = 0);

// Shows an error of the database layer with the readable text of `errori_db`;
// any other exception as "Errore di Sistema". The lookup runs on
// MDPrincipale->DB2; when it fails its error reaches the caller.
void MostraErroreDB(const std::exception& e);

// A foreign-key violation (SQLSTATE 23503) that errori_db does not describe,
// as a sentence: "Impossibile eliminare o modificare <key>: è ancora usato da
// <referencing table>" for a delete or rename, "Impossibile salvare: <key>
// non esiste in <table>" for a row naming a missing key. Empty when the
// server's fields do not say which.
QString TestoVincoloEsterno(const EDatabaseError& e);

// The server's text after "ERROR:  " (or "ERRORE:  "), cut before "CONTEXT:"
// (or "CONTESTO:"). False, with testo = messaggio, when there is no marker.
bool EstraiTestoErrore(const QString& messaggio, QString& testo);

// riga := the text before the first line break of messaggio; left as it is
// when messaggio has no line break.
void PrimaRiga(const QString& messaggio, QString& riga);

// The longest line (the first of equal length).
QString RigaPiuLunga(const QString& testo);

// The number of line breaks plus 2 (a one-line text gives 2).
int ContaRighe(const QString& testo);

}  // namespace KvaMessageDialog
