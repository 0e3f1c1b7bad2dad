#pragma once
#include "core/controlli/CondizioneIn.h"
#include <QTreeWidget>
#include <functional>

class QAction;
class RowSet;

// A check list of codes and descriptions ("Codice", "Descrizione") that
// restricts a query to the ticked codes (CondizioneIn). Its pop-up menu ticks
// or unticks everything. Ticking everything through "Seleziona Tutto" marks
// the list as all-selected, so the condition leaves the query unrestricted
// until an item is found unticked.
class TcxKvaCustomListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TcxKvaCustomListView(QWidget* parent = nullptr);

    // Sets the key field and the two captions, then adds one item per row
    // (code and description from the given column indexes); the row set's
    // cursor is left where it was.
    void CaricaDaDataSet(RowSet& righe, int IndiceCodice, int IndiceDescrizione,
                         const QString& DidascaliaCodice, const QString& DidascaliaDescrizione,
                         const QString& CampoChiave);
    // Adds one item per row; captions and key field stay.
    void CaricaDaQuery(const RowSet& righe, int IndiceCodice, int IndiceDescrizione);
    void AggiungiElemento(const QVariant& Codice, const QString& Descrizione);
    void Svuota();

    void SelezionaTutto();
    void DeselezionaTutto();
    // Leaves the all-selected state without touching the ticks (a window
    // that narrows its list to one item wants that item named).
    void AnnullaSelezioneTotale() { tuttiSelezionati_ = false; }
    bool TuttiSelezionati() const { return tuttiSelezionati_; }

    // The condition of the ticked items on the key field (see
    // listaCodici::CondizioneIn): a fragment whose codes are one bound value.
    FrammentoSql CondizioneIn();
    // The ticked codes, in list order.
    QStringList ElementiSelezionati() const;

    // The key field the condition is written on (a name the program chose).
    QString CampoChiave() const { return campoChiave_; }
    void ImpostaCampoChiave(const QString& campo) { campoChiave_ = campo; }

    // Item i's code and tick.
    QVariant Codice(int i) const;
    bool Selezionato(int i) const;
    void ImpostaSelezionato(int i, bool selezionato);
    QList<listaCodici::Elemento> Elementi() const;

    // Run after "Seleziona Tutto" and "Deseleziona Tutto", when set.
    std::function<void()> OnSelezionaTutto;
    std::function<void()> OnDeselezionaTutto;

    QAction* actSelezionaTutto;
    QAction* actDeselezionaTutto;

private:
    void aggiungiRighe(const RowSet& righe, int indiceCodice, int indiceDescrizione);
    void impostaTutti(bool selezionato);

    QString campoChiave_;
    bool tuttiSelezionati_ = false;
};
