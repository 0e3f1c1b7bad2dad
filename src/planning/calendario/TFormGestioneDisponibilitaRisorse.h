#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"

class KvaGriglia;
class QPushButton;
class QTabWidget;
class TFrameCalendario;
class TFrameNavBarGriglia;

// "Disponibilita Risorse": the working-time tables. Holidays, day categories
// and hour types are written as each row is posted, together with the
// current year's calendar; shifts and work groups are written as posted; the
// shift rules of a group are held until "Conferma".
class TFormGestioneDisponibilitaRisorse : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormGestioneDisponibilitaRisorse(QWidget* owner = nullptr);
    ~TFormGestioneDisponibilitaRisorse() override;

    int AnnoCorrente() const;

    // What a post of each grid does (the grids call them when the focus
    // leaves a changed row and after a row is deleted).
    void PostaFestivita();
    void PostaCategorie();
    void PostaTipoOre();
    void PostaTurni();
    void PostaGruppi();

    // "Genera Calendario Annuale", "Conferma", "Disponibilità".
    void GeneraCalendarioAnnuale();
    void Conferma();
    void MostraDisponibilita();
    // A new rule of the group focused in the group list.
    void NuovaRegola();

    RowSet& Festivita() { return festivita_; }
    RowSet& Categorie() { return categorie_; }
    RowSet& TipoOre() { return tipoOre_; }
    RowSet& Turni() { return turni_; }
    RowSet& Gruppi() { return gruppi_; }
    RowSet& Regole() { return regole_; }
    RowSet& Operatori() { return operatori_; }

    // Components (objectName in quotes).
    QTabWidget* schede;                       // "dxDockSite"
    KvaGriglia* gridFestivita;                // "gridFestivita"
    KvaGriglia* gridTipoOre;                  // "gridTipoOre"
    KvaGriglia* gridCategorie;                // "gridCategorieGiorni"
    TFrameNavBarGriglia* navFestivita;
    TFrameNavBarGriglia* navTipoOre;
    TFrameNavBarGriglia* navCategorie;
    QPushButton* btnGeneraCalendario;         // "btnGeneraCalendarioAnnuale"
    TFrameCalendario* frameCalendario;        // "FrameCalendario1"
    KvaGriglia* gridRegole;                   // "gridRegole"
    QPushButton* btnConferma;                 // "btnConferma"
    KvaGriglia* gridTurni;                    // "gridTurni"
    KvaGriglia* gridGruppi;                   // "gridGruppi"
    KvaGriglia* gridOperatori;                // "gridOperatori"
    TFrameCalendario* frameDisponibilita;     // "FrameCalendario2"
    QPushButton* btnDisponibilita;            // "btnDisponibilita"

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaTabelle(QWidget* pagina);
    void creaRisorseUmane(QWidget* pagina);
    KvaGriglia* creaGrigliaTabella(QWidget* riquadro, const QString& nome, TFrameNavBarGriglia** barra);
    void collegaPost(KvaGriglia* griglia, RowSet& righe, void (TFormGestioneDisponibilitaRisorse::*posta)());
    void ricaricaCalendario();
    void caricaRegole();
    void caricaOperatori();
    QString gruppoCorrente(QString* nome = nullptr) const;

    RowSet festivita_, categorie_, tipoOre_, turni_, gruppi_, regole_, operatori_;
    bool caricato_ = false;
};
