/*
 * Runs a query on first use and answers look-ups by position or by code from the rows kept in
 * memory. The readers go through leggiSeServe(), so whichever comes first pays for the query;
 * ricarica() forces a new one and then tells the listeners.
 */
#include "core/ListaLookup.h"
#include "db/Connection.h"

ListaLookup::ListaLookup(Connection& db, TestoSql sql, QString colonnaCodice, QString colonnaDescrizione,
                         Params parametri, QObject* parent)
    : QObject(parent),
      db_(db),
      sql_(std::move(sql)),
      parametri_(std::move(parametri)),
      colonnaCodice_(std::move(colonnaCodice)),
      colonnaDescrizione_(std::move(colonnaDescrizione)) {}

std::shared_ptr<ListaLookup> ListaLookup::crea(Connection& db, TestoSql sql, QString colonnaCodice,
                                               QString colonnaDescrizione, Params parametri) {
    return std::make_shared<ListaLookup>(db, std::move(sql), std::move(colonnaCodice), std::move(colonnaDescrizione),
                                         std::move(parametri));
}

void ListaLookup::leggiSeServe() {
    if (letta_) return;
    righe_ = db_.query(sql_, parametri_);
    // Set only once the query has returned: if it throws, the list still counts as unread and the
    // next call tries again.
    letta_ = true;
}

void ListaLookup::ricarica() {
    letta_ = false;
    leggiSeServe();
    emit ricaricata();
}

int ListaLookup::count() {
    leggiSeServe();
    return righe_.rowCount();
}

QVariant ListaLookup::codice(int i) {
    leggiSeServe();
    return righe_.value(i, colonnaCodice_);
}

QString ListaLookup::descrizione(int i) {
    leggiSeServe();
    return righe_.at(i, colonnaDescrizione_).asString();
}

int ListaLookup::indiceDi(const QVariant& cercato) {
    const Campo c(cercato);
    if (c.isNull()) return -1;
    const QString testo = c.asString();
    // When a code is repeated the first row wins. count() also makes sure the rows are read before
    // they are compared.
    for (int i = 0; i < count(); ++i)
        if (righe_.at(i, colonnaCodice_).asString() == testo) return i;
    return -1;
}

QString ListaLookup::descrizioneDi(const QVariant& cercato) {
    const int i = indiceDi(cercato);
    return i < 0 ? QString() : descrizione(i);
}

const RowSet& ListaLookup::righe() {
    leggiSeServe();
    return righe_;
}
