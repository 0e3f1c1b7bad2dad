#pragma once
#include "core/FrameGestione.h"
#include <QString>
#include <QWidget>

class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The bill-of-materials frame a host window embeds (the article window's
// "Distinta Base" page). For now it shows the bound revision's phases and
// components as a tree, read from the BOM tables, and writes nothing: the
// editing of the tree comes with the job-order subsystem.
//
// The host knows it only through FrameGestione and the window registry
// ("TFrameDistintaBase"); it calls the operations below by name (they are
// Q_INVOKABLE) and reads DistintaModificata as a property.
class TFrameDistintaBase : public QWidget, public FrameGestione {
    Q_OBJECT
    Q_PROPERTY(bool DistintaModificata READ DistintaModificata)
    Q_PROPERTY(bool IsReadOnly READ IsReadOnly)
public:
    explicit TFrameDistintaBase(QWidget* owner = nullptr);

    // Binds the frame to a BOM (Tipo 0 an article revision, 1 a job order)
    // without reading it: the tree is emptied.
    Q_INVOKABLE void ImpostaDistinta(int Tipo, const QString& Codice, int Revisione);
    // Reads the bound kind's BOM of that code and revision into the tree,
    // expanded down to level 1; SolaLettura makes the tree read only.
    Q_INVOKABLE void CaricaDistinta(const QString& Codice, int Revisione, bool SolaLettura);
    // Nodes above `Livello` collapsed, the others expanded (root 0, phases 1, components 2).
    Q_INVOKABLE void EspandiFinoALivello(int Livello);
    // Writes the bound BOM: nothing to write while the tree cannot be edited.
    Q_INVOKABLE void SalvaDistinta();

    bool DistintaModificata() const { return false; }
    bool IsReadOnly() const { return solaLettura_; }
    int Tipo() const { return tipo_; }
    const QString& Codice() const { return codice_; }
    int Revisione() const { return revisione_; }

    // ---- FrameGestione ----
    void caricaPer(const gestione::ChiaviRecord& chiavi) override;
    void nuovoRecord(const gestione::ChiaviRecord& chiavi) override;
    bool modificato() const override { return DistintaModificata(); }
    gestione::ParteSalvataggio parteSalvataggio() override;

    QTreeWidget* tlDistintaBase;
    QTextEdit* edIstruzioniFase;
    QTextEdit* edNoteArticolo;
    QTextEdit* edPosizioniArticolo;

private:
    void nodoCambiato(QTreeWidgetItem* nodo);
    void svuota();

    int tipo_ = 0;
    QString codice_;
    int revisione_ = -1;
    bool solaLettura_ = false;
};
