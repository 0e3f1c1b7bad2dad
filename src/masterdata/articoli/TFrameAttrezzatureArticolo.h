#pragma once
#include "db/RowSet.h"
#include "masterdata/articoli/ProduzioneArticolo.h"
#include <QVariant>
#include <QWidget>

class KvaGriglia;
class QAction;
class TFrameRegistroSpalla;
struct PayloadRegistro;
namespace gestione { struct ParteSalvataggio; }

// The article window's page "Attrezzature": the activities of the selected
// revision, the machines of the focused activity's class, and the tools the
// focused machine needs for this product, dragged from the tool registry
// beside them. The tool rows of one machine are cached: they are written
// when the user leaves the machine and confirms, or by the article's save.
//
// The rules without widgets are in ProduzioneArticolo.h.
class TFrameAttrezzatureArticolo : public QWidget {
    Q_OBJECT
public:
    explicit TFrameAttrezzatureArticolo(QWidget* parent = nullptr);
    ~TFrameAttrezzatureArticolo() override;

    // Opens the activities of the revision (NULL when the article has none);
    // nothing when they are open for the same article and revision.
    void CaricaAttrezzature(const QString& codiceArticolo, const QVariant& revisione);
    void Chiudi();
    bool Aperta() const { return aperta_; }

    // The focus moved to another activity or machine (the question about pending tools first).
    void AttivitaCambiata(int riga);
    void RisorsaCambiata(int riga);
    // A tool dropped from the registry onto the tool grid.
    bool rilascioAttrezzatura(const PayloadRegistro& payload);
    // "Elimina" beside the registry: the focused tool row, after the question.
    void EliminaAttrezzatura();
    // Writes the cached tool rows at once.
    void SalvaAttrezzature();

    bool Modificati() const { return modificati_; }
    // The part "attrezzature" of the article's save.
    gestione::ParteSalvataggio parteSalvataggio();

    RowSet& Attivita() { return attivita_; }
    RowSet& Macchine() { return macchine_; }
    RowSet& Attrezzature() { return attrezzature_; }

    KvaGriglia* gridAttivitaAttrezzature;
    KvaGriglia* gridRisorseAttrezzature;
    KvaGriglia* gridAttrezzature;
    TFrameRegistroSpalla* FrameRegistroSpallaAttrezzature;
    QAction* actEliminaAttrezzatura;   // "dxNavBarItem1"

signals:
    // A tool row added, changed or deleted by the user.
    void modificato();

private:
    void chiediSalvataggio();
    void caricaMacchine();
    void caricaRighe();
    void segnaModifica();
    QString macchinaCorrente() const;

    QString codiceArticolo_;
    QVariant revisione_;
    RowSet attivita_;
    RowSet macchine_;
    RowSet attrezzature_;
    int attivitaCorrente_ = -1;
    int macchinaCorrente_ = -1;
    bool aperta_ = false;
    bool modificati_ = false;
    bool caricando_ = false;
};
