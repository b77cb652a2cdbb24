#pragma once
// TfrmDetalheNotaSaida: the outgoing NF-e invoice editor (header, items, referenced documents, installments,
// additional information, correction letter, carrier and volumes).
#include "core/Registro.h"
#include "core/ResultModel.h"
#include "core/uModelo.h"
#include "invoices/uDetalheNotaSaidaItem.h"

#include <QVariant>

#include <optional>

class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;

namespace invoices {

// The 21 CFOPs whose notes need referenced documents.
bool cfopExigeReferenciado(const QString &cfop);
// The vehicle plate's state: empty, one of the 27 states or "EX".
bool ufPlacaValida(const QString &uf);

class TfrmDetalheNotaSaida : public core::TfrmModelo, public NotaSaidaEmEdicao {
    Q_OBJECT
public:
    TfrmDetalheNotaSaida(QWidget *sender, int id_usuario_nota, int id_nota_saida);
    ~TfrmDetalheNotaSaida() override;

    core::RegistroTabela qrNotaSaida;
    core::Vinculos DSNotaSaida;
    int id_usuario_nota;
    bool ultima_flag_efetuar_ = true;

    QDateTimeEdit *edDataEmissao, *edDataSaida;
    QLineEdit *edSerie, *edNumero, *edModelo, *edCfop, *edCfopDescricao, *edChaveAutorizacao, *edChaveDevolvida;
    QComboBox *cbFinalidade, *cbTipoPagamento, *cbModalidade;
    QLineEdit *edCodCliente, *edNomeCliente, *edCpfCnpjCliente, *edEnderecoCliente, *edRgIeCliente;
    QLineEdit *edValorProdutos, *edValorDesconto, *edValorDespesas, *edValorFrete, *edValorSeguro, *edValorTotal,
        *edBaseIcms, *edValorIcms, *edBaseIcmsSub, *edValorIcmsSub, *edValorIpi, *edValorPis, *edValorCofins;
    QLineEdit *edNumeroFatura, *edCartaSequencial;
    QPlainTextEdit *meObservacoes, *meCartaCorrecao;
    QLineEdit *edCodTransportador, *edNomeTransportador, *edCnpjTransportador, *edIeTransportador, *edNumeroVolumes,
        *edQuantidadeVolumes, *edEspecie, *edMarca, *edPesoLiquido, *edPesoBruto, *edPlaca, *edPlacaUf, *edRntc;
    QTabWidget *PageControlNFE;
    QTableView *grItens, *grDocs, *grDuplicatas;
    core::ResultModel *qrItens, *qrDocs, *qrDuplicatas;
    QPushButton *btAdicionarItem, *btRemoverItem, *btEditarItem, *btAdicionarDoc, *btRemoverDoc, *btEditarDoc,
        *btAdicionarDuplicata, *btRemoverDuplicata, *btEditarDuplicata, *btBuscaCliente, *btBuscaCFOP,
        *btBuscaTransportador, *btSalvar, *btCancelar;

    // NotaSaidaEmEdicao
    bool ultima_flag_efetuar() const override { return ultima_flag_efetuar_; }
    QString info_complementar() const override;
    void setInfoComplementar(const QString &texto) override;

    void AtualizaTotalNota();
    void RateiaFreteSeguro();
    void ReordenaItensNf(const QString &tabela);
    void VerificaDadosCliente();

    void btSalvarClick();
    void btCancelarClick();
    void btAdicionarItemClick();
    void btEditarItemClick();
    void btRemoverItemClick();
    void btAdicionarDocClick();
    void btEditarDocClick();
    void btRemoverDocClick();
    void btAdicionarDuplicataClick();
    void btEditarDuplicataClick();
    void btRemoverDuplicataClick();
    void acBuscaCliente();
    void acBuscaCFOP();
    void acBuscaTransportador();
    // A header field typed by the user: its change handling.
    void campoAlterado(const QString &coluna);
    // A lookup's choice written into its edit, then that field's change handling.
    void escolhe(const std::optional<QVariant> &v, QLineEdit *edit, const QString &coluna);

private:
    void qrNotaSaidaNewRecord();
    void qrNotaSaidaBeforePost();
    void DSNotaSaidaStateChange();
    void reabreGrades();
    void salvaNota();           // posts (the first store takes the number) and rereads
    void salvaAntesDeFilho();   // the save question of a note not yet stored, then save and edit
    void removeLinha(QTableView *grade, core::ResultModel *m, const QString &tabela);
    void transportadorAlterado();
    void cfopAlterado();
    int idNota() const { return qrNotaSaida.asInt(QStringLiteral("id_nota_saida")); }
    int m_numeroProposto = 0;
};

} // namespace invoices
