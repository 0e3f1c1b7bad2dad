#pragma once
#include "stock/tracciabilita/AlberoTracciabilita.h"
#include <QDateTime>
#include <QString>
#include <functional>

class Connection;

// The expansions of the traceability tree: each reads the database with one
// or two set-based statements (every value bound) and adds the answer rows
// as children of the node. The caller has removed the node's children
// before. A node of a nature an expansion does not serve gets nothing. A
// database error stops the expansion: the nodes already added stay.
namespace espansioniTracciabilita {

// The shared progress window, handed in by the window (empty in tests).
struct Avanzamento {
    std::function<void(const QString& testo, int posizione)> avanza;
    std::function<void()> nascondi;
};

// Lot node: the products (articles of job orders) whose work records used
// the lot, through pickings or consumption movements; with ConCommesse the
// job orders under each product, with ConSeriali the serial numbers of each
// job order that used the lot, each followed by its chain of base serials.
void EspandiProdottiDelLotto(Connection& db, AlberoTracciabilita& albero, int IdNodo, bool ConCommesse,
                             bool ConSeriali, const Avanzamento& avanzamento = {});
// Serial node: the lots (or "<NON TRACCIABILE>" material) used in it, then
// the serials whose base it is.
void EspandiLottiDelSeriale(Connection& db, AlberoTracciabilita& albero, int IdNodo);
// Lot or serial node: its stock movements, a transfer once on its destination row.
void EspandiMovimenti(Connection& db, AlberoTracciabilita& albero, int IdNodo);
// Lot node: the movements of the lot that carry a job order.
void EspandiCommessaDiProduzione(Connection& db, AlberoTracciabilita& albero, int IdNodo);
// Lot node: the materials consumed by the loads of the lot.
void EspandiMateriePrime(Connection& db, AlberoTracciabilita& albero, int IdNodo);
// Job-order node: its work records.
void EspandiLavorazioniCommessa(Connection& db, AlberoTracciabilita& albero, int IdNodo);
// Job-order node: the lots it produced.
void EspandiLottiProdotti(Connection& db, AlberoTracciabilita& albero, int IdNodo);

// The nature of a movement node from its causal (rules applied in order, a
// later one overriding an earlier one); 0 when none applies.
int naturaMovimento(const QString& caricoScarico, const QString& attivoPassivo, const QString& causale,
                    bool contropartita);
// "source -> destination" as the movement lists show a warehouse move.
QString testoMagazzini(const QString& provenienza, const QString& destinazione);
// A date as text: "dd/MM/yyyy", with " HH:mm:ss" when it has a time; empty when missing.
QString testoData(const QDateTime& data);

}  // namespace espansioniTracciabilita
