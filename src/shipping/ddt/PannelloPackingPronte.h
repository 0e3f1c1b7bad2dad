#pragma once
#include "db/RowSet.h"
#include <QDockWidget>
#include <QList>
#include <optional>

class Connection;
class KvaGriglia;
struct PayloadRegistro;

// "Paking Pronte" beside the outgoing note: the subjects with packings ready
// to ship ("gridSoggettiPacking", a line per subject and packing causal) over
// the packings of the focused line ("gridListaPacking", each with its articles
// summed). Lines of either list are dragged onto the note's rows; both mark
// what the note took ("inserito"). The note fills and marks the lists; the
// panel shows them.
class PannelloPackingPronte : public QDockWidget {
    Q_OBJECT
public:
    PannelloPackingPronte(Connection& db, QWidget* parent);
    ~PannelloPackingPronte() override;

    KvaGriglia* grigliaSoggetti() const { return grigliaSoggetti_; }
    KvaGriglia* grigliaLista() const { return grigliaLista_; }
    RowSet& soggetti() { return soggetti_; }
    RowSet& lista() { return lista_; }

    // The grids show the lists again (new lists or new marks): only the packing list when `soloLista`.
    void aggiorna(bool soloLista = false);
    // The subject's lines, with the packings of the first line.
    void apriSoggetto(const QString& codice);
    // The subject's lines over its packings under `causale`.
    void apri(const QString& soggetto, const QString& causale);
    void svuota();
    // The packings of the focused subject line.
    void soggettoFocalizzato(int riga);
    // The lines of a drop from one of the lists, `dallaLista` for the packing list; none for another payload.
    std::optional<QList<int>> righeRilasciate(const PayloadRegistro& payload, bool& dallaLista) const;

private:
    Connection& db_;
    RowSet soggetti_;
    RowSet lista_;
    KvaGriglia* grigliaSoggetti_;
    KvaGriglia* grigliaLista_;
    bool aggiornando_ = false;
};
