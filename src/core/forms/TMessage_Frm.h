#pragma once
#include <QDialog>
#include <QIcon>
#include <QList>

class QLabel;
class QFrame;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

// The program's message window: an icon, the bold message, one button per
// requested choice centred in a row and, for errors, a detail panel with the
// raw text. Built and shown by KvaMessageDialog::MostraMessaggio; the result
// of exec() is the result of the button pressed, 2 for the close box.
class TMessage_Frm : public QDialog {
    Q_OBJECT
public:
    explicit TMessage_Frm(QWidget* owner = nullptr);

    // Lays out the window for one message: size from the text, icon and sound
    // from the type, the buttons of `pulsanti`, the detail text.
    void Prepara(const QString& testo, const QString& titolo, int tipo, int pulsanti,
                 bool mostraDettaglio, const QString& dettaglio);

    // Shows image `indice` of iconeMessaggio (0 error, 1 information, 2 warning, 3 question).
    void ImpostaIcona(int indice);
    // Shows or hides the detail panel.
    void btnDettaglioClick();

    // The buttons created for the message, left to right.
    const QList<QPushButton*>& Pulsanti() const { return pulsanti_; }

    QFrame* dpMessaggioErrore = nullptr;
    QLabel* myImage = nullptr;
    QLabel* msg = nullptr;
    QPushButton* btnDettaglio = nullptr;
    QGroupBox* dpDettaglio = nullptr;
    QPlainTextEdit* editDettaglio = nullptr;
    QList<QIcon> iconeMessaggio;

public slots:
    // The close box: result 2.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void creaPulsante(int bit, int indice, int left, int top);
    void disponiDettaglio();

    QList<QPushButton*> pulsanti_;
};
