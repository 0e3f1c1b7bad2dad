#pragma once
#include "core/grid/KvaRowSetModel.h"
#include "db/RowSet.h"
#include <QWidget>
#include <vector>

class KvaGriglia;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;

// What both lot-search frames show: the article, the criteria (a box and an
// edit each), "Cerca...", the lots found and "ID Lotto Selezionato". A
// click on a row selects it; every search selects lot 0.
class TFrameCercaLotto : public QWidget {
    Q_OBJECT
public:
    virtual void Cerca() = 0;            // "Cerca..."
    virtual void SelezionaRiga(int riga) = 0;

    int IdLottoSelezionato() const { return idLottoSelezionato_; }
    const RowSet& Lotti() const { return lotti_; }

    QLineEdit* editCodiceArticolo;
    QLineEdit* editDescrizioneArticolo;
    QPushButton* btnCerca = nullptr;
    KvaGriglia* gridLotti = nullptr;
    QLineEdit* editIdLottoSelezionato = nullptr;

protected:
    TFrameCercaLotto(QWidget* parent, const QString& nome, const QString& titolo);
    // A criterion at (riga, colonna) of the criteria, its edit beside its box.
    void aggiungiCriterio(int riga, int colonna, const QString& testo, QCheckBox*& casella, QLineEdit*& edit);
    // "Cerca..." after the criteria's rows, then the grid and the selection.
    void completa(int righeCriteri, const std::vector<ColonnaGriglia>& colonne);
    void impostaArticolo(const QString& codice, const QString& descrizione);
    // The lots found, lot 0 selected.
    void mostraLotti(RowSet lotti);
    void selezionaLotto(int idLotto);

    RowSet lotti_;

private:
    QGroupBox* gruppo_;
    QGridLayout* griglia_;
    int idLottoSelezionato_ = 0;
};
