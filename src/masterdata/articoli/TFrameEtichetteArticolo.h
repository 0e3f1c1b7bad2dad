#pragma once
#include "db/RowSet.h"
#include <QWidget>

class KvaGriglia;
class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
struct PayloadRegistro;
namespace gestione { struct ParteSalvataggio; }

// The article window's page "Gestione Etichette": the label layouts (stored
// queries with a class) filtered by a text and a class, and the ones linked
// to the article's revision, dragged from the list. The links are cached and
// written by the article's save.
//
// The list's filter is the article list's (RegistroArticoli.h), the link
// rules are in ProduzioneArticolo.h.
class TFrameEtichetteArticolo : public QWidget {
    Q_OBJECT
public:
    explicit TFrameEtichetteArticolo(QWidget* parent = nullptr);
    ~TFrameEtichetteArticolo() override;

    // Reads the label list and its classes again, and the links of the
    // article's revision (-1: no revisions) unless changes of the same
    // article are pending.
    void Carica(const QString& codiceArticolo, int revisione);
    void Chiudi();
    // Whether the links shown are those of this article and revision.
    bool Caricato(const QString& codiceArticolo, int revisione) const {
        return etichette_.columnCount() > 0 && codiceArticolo == codiceArticolo_ && revisione == revisione_;
    }

    // The filter row changed; "Azzera Filtri".
    void ApplicaFiltro();
    void AzzeraFiltri();
    // A label dropped from the list onto the article's labels.
    bool rilascioEtichetta(const PayloadRegistro& payload);
    // "Elimina": the focused link, after the question.
    void EliminaEtichetta();

    bool Modificati() const { return modificati_; }
    // The part "etichette" of the article's save.
    gestione::ParteSalvataggio parteSalvataggio();

    RowSet& ListaEtichette() { return listaFiltrata_; }
    RowSet& EtichetteArticolo() { return etichette_; }

    QLineEdit* edFilter;
    QComboBox* cbCodiceClasseQueryBuilder;
    QPushButton* btnAzzeraFiltri;
    KvaGriglia* gridListaEtichette;
    KvaGriglia* gridEtichettePerArticolo;
    QAction* nbiEliminaEtichetta;

signals:
    // A link added or deleted by the user.
    void modificato();

private:
    void caricaClassi();

    RowSet lista_;
    RowSet listaFiltrata_;
    RowSet etichette_;
    QString codiceArticolo_;
    int revisione_ = -1;
    bool modificati_ = false;
};
