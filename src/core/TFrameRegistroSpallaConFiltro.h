#pragma once
#include "core/TFrameRegistroSpalla.h"
#include "core/TframeFiltroRegistroSpalla.h"
#include <QList>
#include <QPointer>

class QVBoxLayout;

// A side registry whose search is a stack of filter rows: each row has its
// own search entry, text and history, and a record must satisfy every row.
// Set-up, columns, loading and the grid are the ordinary registry's; only
// the search box is replaced by the rows. "+" on the last row adds one below
// it, "-" removes an added row (the first one stays).
//
// Each row's condition is the ordinary search of its entry over its text
// (registroSpalla::condizioneRicerca: terms split on "&&", every term a bound
// value); a look-up entry searches its key field as a plain entry does.
class TFrameRegistroSpallaConFiltro : public TFrameRegistroSpalla {
    Q_OBJECT
public:
    // How long a row removed with "-" stays before it goes.
    static constexpr int AttesaEliminazioneMs = 100;

    explicit TFrameRegistroSpallaConFiltro(QWidget* parent = nullptr, const QString& nome = {});
    ~TFrameRegistroSpallaConFiltro() override;

    void Inizializza(bool Principale) override;
    // Whatever the entry: every row applies.
    void EseguiFiltro(int indice) override;
    // The grid only.
    void Abilita(bool Value) override;

    // The rows' conditions, in row order, joined with AND; the list read again.
    void ApplicaFiltri();
    FrammentoSql CondizioneFiltri() const;

    // What "+" does: a new row below the others, active, on the first entry;
    // the filters are applied.
    TframeFiltroRegistroSpalla* AggiungiRigaFiltro();
    // What "-" does: with two rows or more, `riga` (never the first) leaves
    // AttesaEliminazioneMs later and the others are applied again.
    void RimuoviRigaFiltro(TframeFiltroRegistroSpalla* riga);

    const QList<TframeFiltroRegistroSpalla*>& RigheFiltro() const { return righe_; }
    // The row whose menu button was pressed last, or the newest.
    TframeFiltroRegistroSpalla* RigaAttiva() const { return attiva_; }

    TframeFiltroRegistroSpalla* frameFiltroRegistroSpalla1;
    QTimer* timerEliminazioneFrameFiltro;

protected:
    void menuFiltroScelto(int indice) override;
    void filtroAggiunto(int indice) override;

private:
    void collega(TframeFiltroRegistroSpalla* riga);
    void sceltaFiltroRiga(TframeFiltroRegistroSpalla* riga, int indice);
    void eliminaMarcate();
    void aggiornaPulsanti();

    QVBoxLayout* layoutRighe_;
    QList<TframeFiltroRegistroSpalla*> righe_;
    QList<QPointer<TframeFiltroRegistroSpalla>> daEliminare_;
    TframeFiltroRegistroSpalla* attiva_;
};
