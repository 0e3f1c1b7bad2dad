#pragma once
#include <QMainWindow>

// The main window. For now the shell: title, status bar and the exit entry;
// the login, the menus and the actions come with their own windows.
class TFormPrincipale : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormPrincipale(QWidget* parent = nullptr);
};
