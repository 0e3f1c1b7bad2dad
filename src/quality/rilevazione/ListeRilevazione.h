#pragma once
#include "core/RegistroSpalla.h"
#include "quality/rilevazione/RilevazioneNC.h"
#include <QList>
#include <QString>
#include <QVariantMap>
#include <array>

// The rules of the non-conformity detection lists that need no widget: what
// each list reads and shows, which list the user works in, which siblings a
// navigated list filters, and what a drop from a list writes into the
// detected non-conformity.
namespace listeRilevazione {

using Lista = RilevazioneNC::Lista;
inline constexpr int NumeroListe = RilevazioneNC::Nessuna;

// The list the user works in: one flag per list, at most one on.
struct TTipoRicerca {
    std::array<bool, NumeroListe> flag{};

    void ImpostaTutti(bool valore) { flag.fill(valore); }
    // Entering a list: every flag off, then the list's own on.
    void Entra(Lista lista);
    // The first list whose flag is on; Nessuna when none is.
    Lista Attiva() const;
};

// Whether entering the list's search box makes it the list the user works
// in; the article, serial-number and lot lists count only their grid.
bool entraDalFiltro(Lista lista);

// The component name of the list's frame, the title it carries, and the
// panel it sits in ("Clienti", "Fornitori", "Commesse", "Articoli").
QString nomeFrame(Lista lista);
QString titolo(Lista lista);
QString pannello(Lista lista);
// The lists of a panel, top to bottom.
QList<Lista> listeDelPannello(const QString& pannello);
inline const QStringList Pannelli = {"Clienti", "Fornitori", "Commesse", "Articoli"};

// Fields, table, fixed condition, ordering, columns and search entries of a
// list, all fixed fragments; the search values are bound by the registry.
DefinizioneRegistro definizione(Lista lista);

// The serial-number states of the "Articoli" panel and the fixed condition
// of each: "consegnato" for the first, "not consegnato" for the second.
inline const QStringList StatiSN = {"Consegnati", "Non Consegnati"};
inline constexpr int StatoSNIniziale = 1;
FrammentoSql condizioneStatoSN(int indice);

// One sibling filtered when a list's focused row changes: its search entry
// `filtro` gets the value of `campo` of the focused row.
struct Sincronizzazione {
    Lista sorella;
    QString filtro;
    QString campo;
};
QList<Sincronizzazione> sincronizzazioni(Lista lista);

// The sibling whose focused row a drop from `lista` also reads (the orders
// list for a delivery note, the job orders for a work ticket); Nessuna for
// the other lists.
Lista sorellaDelRilascio(Lista lista);

// The origin a drop from the list gives ("CLIENTI", "FORNITORI",
// "PRODUZIONE", "ARTICOLI").
QString origine(Lista lista);

// What a drop from `lista` writes into the detected non-conformity whose
// current values are `riga`: `sorgente` is the dragged row, `sorella` the
// focused row of sorellaDelRilascio (empty when it has none). Only the
// columns to write, codice_origine_nc included; a NULL value clears the
// column. Empty for Nessuna.
QVariantMap valoriRilascio(Lista lista, const QVariantMap& sorgente, const QVariantMap& riga,
                           const QVariantMap& sorella = {});

// Whether a value counts as missing for the drop: NULL or an empty text.
bool vuoto(const QVariant& v);

}  // namespace listeRilevazione
