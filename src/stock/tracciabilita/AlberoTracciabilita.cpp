/*
 * Keeps a forest of nodes in three hash tables that must change together: the nodes, the child
 * lists and each node's index in its parent's list. Key 0 of the child lists holds the roots, so
 * the same code adds, walks and detaches roots and inner nodes. Removal clears the subtree first,
 * then unlinks the node itself.
 */
#include "stock/tracciabilita/AlberoTracciabilita.h"

namespace {
const std::vector<int> alberoNessunFiglio;
}

int AlberoTracciabilita::aggiungi(NodoTracciabilita n, int idPadre) {
    const int id = ++contatore_;
    // An unknown parent is treated as 0, so the node becomes a root.
    if (idPadre != 0 && !nodi_.contains(idPadre)) idPadre = 0;
    n.id_nodo = id;
    n.id_nodo_padre = idPadre == 0 ? id : idPadre;
    std::vector<int>& lista = listaFigli(idPadre);
    posizioni_.insert(id, int(lista.size()));
    lista.push_back(id);
    nodi_.insert(id, std::move(n));
    return id;
}

// The pointer holds only until the tree next changes, since adding or removing nodes may move the
// entries.
const NodoTracciabilita* AlberoTracciabilita::nodo(int id) const {
    const auto it = nodi_.constFind(id);
    return it == nodi_.constEnd() ? nullptr : &*it;
}

const std::vector<int>& AlberoTracciabilita::figli(int id) const {
    const auto it = figli_.constFind(id);
    return it == figli_.constEnd() ? alberoNessunFiglio : *it;
}

std::vector<int>& AlberoTracciabilita::listaFigli(int id) { return figli_[id]; }

// A root stores its own id as parent; returning 0 for it is what ends the climb in profondita().
int AlberoTracciabilita::padre(int id) const {
    const NodoTracciabilita* n = nodo(id);
    return n == nullptr || n->radice() ? 0 : n->id_nodo_padre;
}

int AlberoTracciabilita::posizione(int id) const { return posizioni_.value(id, -1); }

int AlberoTracciabilita::profondita(int id) const {
    int livello = 0;
    for (int p = padre(id); p != 0; p = padre(p)) ++livello;
    return livello;
}

std::vector<int> AlberoTracciabilita::RaccogliDiscendenti(int id) const {
    std::vector<int> out;
    // Children are stacked in reverse so that the first comes off first: with 2 and 5 under 1, and
    // 3 under 2, the result is 2, 3, 5.
    std::vector<int> pila(figli(id).rbegin(), figli(id).rend());
    while (!pila.empty()) {
        const int n = pila.back();
        pila.pop_back();
        out.push_back(n);
        const std::vector<int>& f = figli(n);
        pila.insert(pila.end(), f.rbegin(), f.rend());
    }
    return out;
}

void AlberoTracciabilita::cancellaSottoalbero(int id) {
    // The ids are collected before anything is removed, because the walk reads figli_.
    for (const int d : RaccogliDiscendenti(id)) {
        nodi_.remove(d);
        figli_.remove(d);
        posizioni_.remove(d);
    }
    figli_.remove(id);
}

int AlberoTracciabilita::CancellaFigli(int id) {
    // 0 is refused because its child list is the list of the roots.
    if (id == 0 || !nodi_.contains(id)) return 0;
    const int prima = conteggio();
    cancellaSottoalbero(id);
    return prima - conteggio();
}

void AlberoTracciabilita::staccaDaPadre(int id) {
    std::vector<int>& lista = listaFigli(padre(id));
    const int pos = posizione(id);
    if (pos < 0 || pos >= int(lista.size()) || lista[size_t(pos)] != id) return;
    lista.erase(lista.begin() + pos);
    // Later siblings move up one place: taking b out of a, b, c changes the index of c from 2 to
    // 1.
    for (size_t i = size_t(pos); i < lista.size(); ++i) posizioni_[lista[i]] = int(i);
}

void AlberoTracciabilita::TogliNodo(int id) {
    if (!nodi_.contains(id)) return;
    cancellaSottoalbero(id);
    // Must run while the node is still in nodi_ and posizioni_, which give its parent and its
    // place.
    staccaDaPadre(id);
    nodi_.remove(id);
    posizioni_.remove(id);
}

void AlberoTracciabilita::svuota() {
    nodi_.clear();
    figli_.clear();
    posizioni_.clear();
}

std::vector<std::pair<int, int>> AlberoTracciabilita::inOrdine() const {
    std::vector<std::pair<int, int>> out;
    out.reserve(size_t(conteggio()));
    std::vector<std::pair<int, int>> pila;
    for (auto it = figli(0).rbegin(); it != figli(0).rend(); ++it) pila.emplace_back(*it, 0);
    while (!pila.empty()) {
        const auto [n, livello] = pila.back();
        pila.pop_back();
        out.emplace_back(n, livello);
        const std::vector<int>& f = figli(n);
        for (auto it = f.rbegin(); it != f.rend(); ++it) pila.emplace_back(*it, livello + 1);
    }
    return out;
}
