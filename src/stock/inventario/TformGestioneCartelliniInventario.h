#pragma once
#include "db/RowSet.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFormInventario;

// "Gestione Cartellini": finds a tag of the inventory window by number and
// records its counted quantity (tag mode), or a serial-number tag by serial
// number and records the phase where the piece was found, "Porta A Fase"
// (serial mode). Each "Save" writes the one tag at once.
class TformGestioneCartelliniInventario : public QDialog {
    Q_OBJECT
public:
    enum Modalita { ModalitaCartellini = 0, ModalitaSerial = 1 };

    explicit TformGestioneCartelliniInventario(TFormInventario* owner);

    void ImpostaModalita(int Modalita);
    int Modalita() const { return modalita_; }
    // "Cerca" with the text of the search box; false when not found.
    bool Cerca();
    // "Save"; false when nothing was written.
    bool Salva();
    int RigaCorrente() const { return riga_; }
    const RowSet& Fasi() const { return fasi_; }

    QLabel* lblCodiceInventario;
    QLabel* lblCerca;
    QLineEdit* edCerca;
    QPushButton* btnCerca;
    QLineEdit* edIdCartellino;
    QLineEdit* edCodiceArticolo;
    QLineEdit* edDescrizioneArticolo;
    QLineEdit* edRevisione;
    QLineEdit* edMagazzino;
    QLineEdit* edLotto;
    QLineEdit* edFase;
    QLineEdit* edSn;
    QLabel* lblSn;
    QLabel* lblQtaInventario;
    QLineEdit* edQtaInventario;
    QLabel* lblUM;
    QLabel* lblPortaAFase;
    QComboBox* cbPortaAFase;
    QPushButton* btnSave;

protected:
    void showEvent(QShowEvent* e) override;

private:
    RowSet& lista() const;
    void mostraRiga();
    bool caricaFasi();
    void svuota();

    TFormInventario* inventario_;
    int modalita_ = ModalitaCartellini;
    int riga_ = -1;
    RowSet fasi_;
};
