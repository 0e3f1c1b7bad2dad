#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include <QList>
#include <QPointer>

class KvaGriglia;
class TFormDDTUscita;
class TFrameNavBarGriglia;

// "Packing in DDT": the packings an outgoing delivery note has taken; the
// user takes packings out and the save unlinks them, unlocks the note and
// saves it again through the note's window, all in one unit of work.
class TFormPackingInDDT : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormPackingInDDT(QWidget* owner = nullptr);
    ~TFormPackingInDDT() override;

    // Opened by the note's window on its stored note.
    static TFormPackingInDDT* ApriPerDDT(TFormDDTUscita* formDDT, int idDDT);

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void actSalvaExecute() override;

    void ImpostaFormDDT(TFormDDTUscita* formDDT) { formDDT_ = formDDT; }
    // The grid bar's delete item: asks, then records the focused line's packing.
    void EliminaPackingCorrente();

    int IdDDTUscita() const { return idDDT_; }
    const QList<int>& PackingTolte() const { return packingTolte_; }
    RowSet& Righe() { return righe_; }

    KvaGriglia* gridRighe;
    TFrameNavBarGriglia* navBarRighe;

private:
    void salvaPacking();

    RowSet righe_;
    int idDDT_ = 0;
    QList<int> packingTolte_;
    QPointer<TFormDDTUscita> formDDT_;
};
