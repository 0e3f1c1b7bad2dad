#pragma once
#include <QDialog>

class QLabel;

// "About": the edition's logo, program and database versions and the
// producer's web and mail links. One is created at each "About Kanvatra";
// closing only hides it.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    static const QString Produttore;
    static const QString IndirizzoWeb;
    static const QString IndirizzoEmail;

    explicit TFormAbout(QWidget* owner = nullptr);

    QString TestoVersione() const;
    QString TestoVersioneDB() const;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void cxLabel7Click();   // web site
    void cxLabel8Click();   // mail

    QLabel* ImageLogoLogin_;
    QLabel* lblVersione_;
    QLabel* lblVersioneDB_;
};
