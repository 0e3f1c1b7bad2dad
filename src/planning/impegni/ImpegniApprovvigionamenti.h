#pragma once
#include "db/RowSet.h"
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

class Connection;

// Rules of the requirements frame (TFrameImpegniApprovvigionamenti) that
// need no widget: which article and revisions it lists, how the netting rows
// are read and ordered, their style and the window a row opens.
namespace impegniApprovvigionamenti {

// The article the frame lists: every revision when `revisione` is -1.
struct Articolo {
    QString codice;
    int revisione = -1;
};

// The article after ImpostaArticolo(codice, revisione): an empty code keeps
// the previous one; an empty, negative or unreadable revision lists every
// revision.
Articolo articoloImpostato(const Articolo& prima, const QString& codice, const QString& revisione);

// The revision field's text: empty when every revision is listed.
QString testoRevisione(const Articolo& articolo);

// The article's netting rows from today to the term (no bound when the term
// is not set), with the display rank "index", in the frame's order: by date,
// then rank (unranked rows last), article and revision.
RowSet leggiImpegni(Connection& db, const Articolo& articolo, const QDateTime& termine);

// The article's description; empty for a code that articoli lacks.
QString descrizioneArticolo(Connection& db, const QString& codice);

// The row's style: bold red below a zero balance, bold black otherwise.
QString stileRiga(const RowSet& righe, int riga);

// The window a double-clicked row opens and the key it loads.
struct Documento {
    QString classe;
    QVariant chiave;
};
// Job orders for "IC" and "AC", customer orders for "IO", supplier orders for
// "AO"; nothing for the other tags or a row without a reference.
std::optional<Documento> documento(const QString& causale, const QString& riferimento);

}  // namespace impegniApprovvigionamenti
