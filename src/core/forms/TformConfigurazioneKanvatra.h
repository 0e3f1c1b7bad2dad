#pragma once
#include "core/forms/ConfigurazioneKanvatra.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

// "Configurazione Kanvatra": the rows of sys_config_kanvatra edited in place,
// and the e-mail method of this installation chosen, tried and applied.
// Secret values are shown and typed masked; the SMTP password is kept in the
// keyring, never in a row. The window is freed once closed.
class TformConfigurazioneKanvatra : public QDialog {
    Q_OBJECT
public:
    explicit TformConfigurazioneKanvatra(QWidget* owner = nullptr);

    configurazioneKanvatra::Modalita Modalita() const { return modalita_; }
    bool ValoreModificabile() const { return valoreModificabile_; }

    QTabWidget* pagine;
    QTableWidget* gridKvaConfig;
    QPushButton* btnModifica;
    QPushButton* btnAggiungiRiga;
    QPushButton* btnElimina;
    QComboBox* cbModalitainvioEmail;
    QPushButton* btnApplica;  // objectName "cxButton1"
    QPushButton* btnProva;    // objectName "cxButton2"
    QPushButton* btnPasswordSmtp;

    enum Colonna { ColCategoria, ColSubCategoria, ColChiave, ColValore, ColCommento };

    void btnModificaClick();
    void btnAggiungiRigaClick();
    void btnEliminaClick();
    void cxButton1Click();  // "Applica"
    void cxButton2Click();  // "Prova"
    void btnPasswordSmtpClick();

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    QWidget* creaPaginaGriglia();
    QWidget* creaPaginaEmail();
    void FormShow();
    void riapri();
    void impostaModalita(configurazioneKanvatra::Modalita m);
    void impostaValoreModificabile(bool modificabile);
    void impostaRigaModificabile(int riga, bool modificabile);
    configurazioneKanvatra::RigaConfigurazione riga(int r) const;
    void cellaCambiata(int r, int c);
    void annullaInserimento();

    configurazioneKanvatra::Modalita modalita_ = configurazioneKanvatra::Modalita::Inattiva;
    bool valoreModificabile_ = false;
    int rigaNuova_ = -1;
    bool caricamento_ = false;
};
