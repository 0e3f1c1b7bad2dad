#pragma once
#include "db/Params.h"
#include "db/RowSet.h"
#include "db/Sql.h"
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class Connection;

// A list of codes with their descriptions (categories, payment terms, units
// ...) that the combo boxes of a window choose from: the code is stored, the
// description shown. One list is read once per window and shared by every
// combo that needs it (std::shared_ptr); F5 re-reads it with ricarica(), and
// the combos bound to it refill themselves.
class ListaLookup : public QObject {
    Q_OBJECT
public:
    ListaLookup(Connection& db, TestoSql sql, QString colonnaCodice, QString colonnaDescrizione,
                Params parametri = {}, QObject* parent = nullptr);

    // The shared list a window hands to its combos. (std::make_shared cannot
    // pass a string literal on as TestoSql; this can.)
    static std::shared_ptr<ListaLookup> crea(Connection& db, TestoSql sql, QString colonnaCodice,
                                             QString colonnaDescrizione, Params parametri = {});

    // Re-reads the list; the combos bound to it follow (ricaricata()).
    void ricarica();

    // The list is read on first use.
    int count();
    QVariant codice(int i);
    QString descrizione(int i);
    // The index of a code (compared as text), -1 when absent or NULL.
    int indiceDi(const QVariant& codice);
    // The description of a code; empty when the code is not in the list.
    QString descrizioneDi(const QVariant& codice);
    const RowSet& righe();

    const QString& colonnaCodice() const { return colonnaCodice_; }
    const QString& colonnaDescrizione() const { return colonnaDescrizione_; }

signals:
    void ricaricata();

private:
    void leggiSeServe();

    Connection& db_;
    TestoSql sql_;
    Params parametri_;
    QString colonnaCodice_;
    QString colonnaDescrizione_;
    RowSet righe_;
    bool letta_ = false;
};
