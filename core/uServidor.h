#pragma once
// The connection dialog: server, port, database, user and password of the shared database.
#include <QDialog>

class QLineEdit;
class QAction;

namespace core {

class TfrmServidor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmServidor(QWidget *parent = nullptr);

    QLineEdit *edServidor = nullptr;
    QLineEdit *edPorta = nullptr;
    QLineEdit *edDatabase = nullptr;
    QLineEdit *edUser = nullptr;
    QLineEdit *edPass = nullptr;
    QAction *acConfirmar = nullptr;
    QAction *acCancelar = nullptr;

    // "Confirmar": refuses an empty server (message, focus back on the server), otherwise accepts.
    void acConfirmarExecute();
    void acCancelarExecute();
};

} // namespace core
