#pragma once
// TfrmControleMesaV1: the older table and comanda map with the item entry built in. The grid of tables or
// comandas, the kind buttons and number field, the item panel (product, quantity, price, waiter, printer,
// note), the selected sale's items with their detail lines, its totals and the actions. In held mode the
// items stay on this screen until they are sent to production.
#include "core/CampoNumero.h"
#include "core/uModelo.h"
#include "platform/DAZuBAL.h"
#include "platform/DAZuInStore.h"
#include "tables/ItensRetidos.h"
#include "tables/LancamentoItem.h"
#include "tables/RegrasMesa.h"
#include "tables/VendasAbertas.h"
#include "tables/uControleMesa.h"

#include <QList>

#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;
class QTreeWidget;
class QVBoxLayout;

namespace tables {

class TfrmControleMesaRelatorios;

// The production printers offered in the item panel: "Nenhum", then every production printer by number.
QStringList impressorasPainel();

class TfrmControleMesaV1 : public core::TfrmModelo {
    Q_OBJECT
public:
    // 'M' opens on tables, anything else on comandas. Refusals (rights, cash register) show their message
    // and throw core::Abort.
    TfrmControleMesaV1(QWidget *owner, const QString &tipo);
    ~TfrmControleMesaV1() override;

    QScrollArea *DBCtrlGrid1 = nullptr;
    QRadioButton *rbMesa = nullptr, *rbComanda = nullptr;
    QLineEdit *edMesa = nullptr;
    QLineEdit *edCodProduto = nullptr, *edCodGarcom = nullptr, *edObservacaoItem = nullptr;
    // "Qtde." (at most 999.999) and "Valor" (at most 99.999.999): a text that does not read or passes the maximum
    // is refused at the insert naming the field.
    core::CampoNumero *edQuantidade = nullptr, *edValor = nullptr;
    QLabel *lbDescricaoProduto = nullptr, *lbNomeGarcom = nullptr;
    QComboBox *cbImpressora = nullptr;
    QPushButton *btInserir = nullptr;
    QTreeWidget *grdItens = nullptr;
    QAction *acMostrarDataHora = nullptr; // the item list's pop-up entry
    static constexpr int colDataHoraV1 = 6;
    QLabel *lbValorVenda = nullptr, *lbValorAntecipado = nullptr, *lbValorPendente = nullptr, *lbPessoas = nullptr,
           *lbDesconto = nullptr, *lbServico = nullptr, *lbTotalItem = nullptr;
    QList<QLabel *> rotulosValores; // "Total da venda:", "Valor Antecipado:", "A Pagar:" and their values
    QTimer *Timer1 = nullptr;

    QAction *acAberturaDeMesa, *acPesquisarItem, *acCancelaItem, *acPreFechamentoImprimir, *acFecharMesa,
        *acEnviarCozinha, *acTranferenciaMesa, *acJuntarMesas, *acPagamentoAntecipado, *acInsereProdutoFracionado,
        *acReabrirMesa, *acBalcao, *acDelivery, *acDescontoItem, *acReservarMesa, *acAbrirGaveta, *acOpcionaisItem,
        *acPdv, *acAlterarQuantidadeItem, *acObservacaoItem, *acTransferenciaItem, *acMenu, *acCancelaMesa,
        *acAlterarTituloMesa, *acAlteraPessoas, *acLimparMesa, *acPesquisaGarcom;

    QString tipo_venda;
    int vendaSelecionada = 0;
    QString tipoVendaSelecionada;
    bool acesso_mesa_usuario = false, acesso_comanda_usuario = false;
    int iNroComandaInicio = 0, iNroComandaFim = 0;
    bool bLancandoItens = false;
    bool bInsereItem1 = true;
    int id_garcom_selecionado = 0;
    bool bTeclado = false;
    QString cod_ref;

    // The rows shown, the cells, the current row and the grid's fit.
    const QList<LinhaVendaAberta> &linhas() const { return m_linhas; }
    const QList<CelulaMesa *> &celulas() const { return m_celulas; }
    int linhaAtual() const { return m_atual; }
    std::optional<LinhaVendaAberta> linhaSelecionada() const;
    AjusteGrade ajuste() const { return m_ajuste; }
    // The selected sale's items written (qrVendaItem) and the held list.
    const QList<ItemLancamento> &qrVendaItem() const { return m_itens; }
    const ItensRetidos &retidos() const { return m_retidos; }
    // The product looked up (qrBuscaItem).
    const std::optional<ProdutoLancamento> &qrBuscaItem() const { return m_produto; }
    // Held mode for a kind ('M' or 'C').
    bool modoRetido(const QString &tipo) const;

    void rbMesaClick();
    void rbComandaClick();
    void DBCtrlGrid1Click(int linha);
    void edMesaExit();
    void Timer1Timer();
    void AjustaGrade();

    void edCodProdutoExit();
    void edCodProdutoKeyUp();
    void PesquisaProduto();
    void PesquisaGarcom();
    void edCodGarcomExit();
    void btInserirClick();
    void acInsereProdutoFracionadoExecute();
    void acCancelaItemExecute();
    void acDescontoItemExecute();
    void acObservacaoItemExecute();
    void acOpcionaisItemExecute();
    void acAlterarQuantidadeItemExecute();
    void acTransferenciaItemExecute();
    void acEnviarCozinhaExecute(bool pedir_confirmacao);
    // The held-items guard: asks whether to send the held items; Cancel throws core::Abort.
    void qrVendaMesaBeforeScroll();
    void AtualizaValoresCDSVendaItemLanc();

    void acAberturaDeMesaExecute();
    void acPreFechamentoImprimirExecute();
    void acFecharMesaExecute();
    void acTranferenciaMesaExecute();
    void acJuntarMesasExecute();
    void acReabrirMesaExecute();
    void acCancelaMesaExecute();
    void acLimparMesaExecute();
    void acReservarMesaExecute();
    void acAlterarTituloMesaExecute();
    void acAlteraPessoasExecute();
    void acPagamentoAntecipadoExecute();
    void acMenuExecute();
    void acBalcaoExecute();
    void acPdvExecute();
    void acDeliveryExecute();
    void acAbrirGavetaExecute();

protected:
    void resizeEvent(QResizeEvent *ev) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void showEvent(QShowEvent *ev) override;
    void reject() override;

private:
    struct Config;
    ContextoMesa contexto();
    void leConfiguracoes();
    void criaPainel(QVBoxLayout *raiz);
    void filtraTipo(const QString &tipo);
    void trocaTipo(const QString &tipo);
    void atualiza();
    // The rows of the kind shown, each with the service charge its closing takes.
    void leLinhas();
    void desenha();
    void seleciona(int linha);
    void carregaVenda(bool manterRetidos);
    void ValidaAcoesStatusMesas();
    void mostraItens();
    void fechaBusca();
    void limpaPainel();
    void entra(const QString &texto, const QString &tipo);
    bool modoRetidoAtual() const;
    bool temItens() const;
    void garcomPrimeiraInsercao();
    void acaoItem(int modo, bool pedirSenha, const char *coluna);
    void enviaRetidos(bool marcar);
    void recalculaERefaz();

    std::unique_ptr<Config> m_cfg;
    ConfiguracaoMesa m_regras;
    QList<LinhaVendaAberta> m_linhas;
    QList<CelulaMesa *> m_celulas;
    QWidget *m_conteudo = nullptr;
    int m_atual = -1;
    AjusteGrade m_ajuste;
    QList<ItemLancamento> m_itens;
    ItensRetidos m_retidos;
    std::optional<ProdutoLancamento> m_produto;
    std::optional<Quantity> m_quantidadeEtiqueta;
    QList<QAction *> m_acoesItem;
    std::unique_ptr<TfrmControleMesaRelatorios> m_relatorios;
    std::unique_ptr<platform::TDAZuBAL> m_balanca;
    bool m_lendo = false;
    bool m_porId = false; // the next lookup reads the id the product search returned
};

} // namespace tables
