#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

// Natures of the traceability nodes (also the index of their icons).
namespace natura {
constexpr int Lotto = 1;
constexpr int Commessa = 2;
constexpr int Seriale = 3;
constexpr int NonTracciabile = 4;
constexpr int Prodotto = 7;
constexpr int Scarico = 8;
constexpr int Trasferimento997 = 9;
constexpr int Causale800 = 12;
constexpr int Carico = 13;
constexpr int Trasferimento996 = 14;
constexpr int CaricoAttivo = 15;
constexpr int MateriaPrima = 16;
}  // namespace natura

// One row of the node table mdTracciabilita.
struct NodoTracciabilita {
    int id_nodo = 0;
    int id_nodo_padre = 0;   // a root carries its own id
    int natura_nodo = 0;
    QString codice;
    QString descrizione_codice;
    QVariant quantita;       // number or NULL
    QDateTime data;
    QString riferimento;
    QString descrizione_riferimento;
    QString codice_articolo;
    QVariant id_lotto_materiale;   // integer or NULL

    bool radice() const { return id_nodo == id_nodo_padre; }
};

// The in-memory node table of the traceability window. Ids come from a
// counter that only grows (emptying the table keeps it). Each node keeps the
// list of its children in insertion order, so walking or removing a subtree
// costs the size of the subtree, never a pass over the whole table.
class AlberoTracciabilita {
public:
    // Adds a node under `idPadre` (0 = a new root) with the next id; returns it.
    int aggiungi(NodoTracciabilita nodo, int idPadre);
    int ContatoreNodi() const { return contatore_; }

    const NodoTracciabilita* nodo(int id) const;
    bool contiene(int id) const { return nodi_.contains(id); }
    int conteggio() const { return int(nodi_.size()); }
    // The children of a node in insertion order; the roots for 0.
    const std::vector<int>& figli(int id) const;
    int padre(int id) const;   // 0 for a root or an unknown node
    // The position of the node among its parent's children (roots: among the roots).
    int posizione(int id) const;
    int profondita(int id) const;   // 0 for a root

    // Every descendant of the node, depth first (a child, then its subtree).
    std::vector<int> RaccogliDiscendenti(int id) const;
    // Removes every descendant; the node stays. Returns how many went.
    int CancellaFigli(int id);
    // Removes the node and its descendants.
    void TogliNodo(int id);
    // Removes every node; the counter stays.
    void svuota();

    // Every node depth first, each followed by its subtree: (id, depth).
    std::vector<std::pair<int, int>> inOrdine() const;

private:
    std::vector<int>& listaFigli(int id);
    void staccaDaPadre(int id);
    void cancellaSottoalbero(int id);

    QHash<int, NodoTracciabilita> nodi_;
    QHash<int, std::vector<int>> figli_;   // parent -> children; 0 -> the roots
    QHash<int, int> posizioni_;            // node -> its index in its parent's list
    int contatore_ = 0;
};
