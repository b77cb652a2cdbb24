#pragma once
// TfrmPDVCliente: names the customer of a counter or checkout sale, or only the CPF (or CNPJ) and name to
// print on its documents. Results: id_cliente (0 = none), cpf and nome_cliente, with Tag 1 when confirmed.
#include "core/Database.h"
#include "core/uModelo.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;

namespace counter {

class TfrmPDVCliente : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmPDVCliente(QWidget *owner, int id_cliente, const QString &cpf, const QString &nome_cliente);

    int Tag = 0;
    int id_cliente = 0;
    QString cpf;
    QString nome_cliente;

    // The customer found (read only); closed when the customer box is empty.
    core::Result qrCliente;
    bool clienteAberto() const { return m_aberto; }

    QLineEdit *edCliente = nullptr;
    QToolButton *btBuscaCliente = nullptr;
    QLineEdit *edCpf = nullptr, *edNome = nullptr;
    QLineEdit *edEndereco = nullptr, *edNumero = nullptr, *edComplemento = nullptr, *edBairro = nullptr,
              *edCidade = nullptr, *edCep = nullptr, *edReferencia = nullptr;
    QLabel *lbPontos = nullptr, *lbNroVendas = nullptr, *lbTaxaDelivery = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr, *btCadastraCliente = nullptr;

    void edClienteExit();
    void edCpfExit(); // leaving the CPF or the name box
    void btBuscaClienteClick();
    void btCadastraClienteClick();
    void btConfirmaClick();
    void btCancelarClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void abreCliente(int id);
    void fechaCliente();
    void mostraCliente();
    bool FormKeyDown(QWidget *alvo, QKeyEvent *ev);
    bool m_aberto = false;
    bool m_mostrado = false;
};

} // namespace counter
