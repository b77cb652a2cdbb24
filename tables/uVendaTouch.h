#pragma once
// TfrmVendaTouch: the waiter terminal's table and comanda map on a touch monitor: picture tiles of one kind at
// a time, a number pad, the selected sale's items and totals, and the actions on the sale (opening with the
// waiter dialog, item insertion, cancelling, account print, closing, reopening, release, moving, item
// transfer, renaming and partial payment).
#include "core/uModelo.h"
#include "tables/LancamentoItem.h"
#include "tables/RegrasMesa.h"
#include "tables/VendasAbertas.h"

#include <QList>

#include <optional>

class QAction;
class QGridLayout;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;
class QToolButton;

namespace tables {

class TfrmVendaTouch : public core::TfrmModelo {
    Q_OBJECT
public:
    // Refuses (core::Abort) a user without touch access or without table and comanda access, and a user
    // without an open cash register.
    explicit TfrmVendaTouch(QWidget *owner);
    ~TfrmVendaTouch() override;

    QString tipoVendaSelecionada = QStringLiteral("M");
    int vendaSelecionada = 0;
    int nroMesaSelecionada = 0;
    int iNroComandaInicio = 0, iNroComandaFim = 0;
    bool acesso_mesa_usuario = false, acesso_comanda_usuario = false, acesso_touch_usuario = false;

    bool bExigeGarconLancarItemMesa = false, bExigeGarconLancarItemComanda = false;
    bool bCouvertMesa = false, bCouvertComanda = false;
    bool bExigeSenhaCancelamentoItemMesa = false, bExigeSenhaCancelamentoItemComanda = false;
    bool bExigirsenhacancelarmesa = false, bExigirSenhaCancelamentoComanda = false;
    bool bExigirsenhaprefechamentomesa = false, bExigirsenhaprefechamentocomanda = false;
    bool bExigirsenhafechamentomesa = false, bExigirsenhafechamentocomanda = false;
    bool bExigePreFechamentoMesa = false, bExigePreFechamentoComanda = false;
    bool bExigeSenhaReaberturaMesa = false, bExigeSenhaReaberturaComanda = false;
    bool bExigeSenhaTranferenciaMesa = false;
    bool bAgruparItensIguaisMesa = false, bAgruparItensIguaisComanda = false;
    bool bExigirLocalizacaoComanda = false;
    bool bOcultarValores = false;

    // Every row of the query; the tiles show those of the kind shown.
    QList<LinhaVendaAberta> qrVendaMesa;
    QList<LinhaVendaAberta> linhasVisiveis() const;
    std::optional<LinhaVendaAberta> linhaAtual() const;
    QList<ItemLancamento> qrVendaItem;

    // The tiles' column count: the grid's width divided by 64.
    int colunasGrade() const;
    static int colunasPorLargura(int largura);
    QToolButton *tile(int posicao) const;

    QLabel *lbTipo = nullptr, *lbItens = nullptr, *lbTotalProdutos = nullptr, *lbItensCancelados = nullptr,
           *lbTotalVendas = nullptr;
    QLineEdit *edNumero = nullptr;
    QWidget *pnTeclado = nullptr, *pnGrade = nullptr;
    QPushButton *btLimpar = nullptr, *btOK = nullptr, *btExibirMesas = nullptr, *btExibirComandas = nullptr, *btSair = nullptr;
    QTableWidget *grdItens = nullptr;
    QTimer *tmAtualiza = nullptr;

    QAction *acAberturaDeMesa = nullptr, *acPesquisarItem = nullptr, *acCancelaItem = nullptr, *acPreFechamentoImprimir = nullptr,
            *acFecharMesa = nullptr, *acTranferenciaMesa = nullptr, *acTranferenciaItem = nullptr,
            *acPagamentoAntecipado = nullptr, *acReabrirMesa = nullptr, *acCancelaMesa = nullptr, *acAlterarTituloMesa = nullptr,
            *acLimparMesa = nullptr;

    void exibeMesas();
    void exibeComandas();
    // Refreshes the list, keeping the current number and kind.
    void atualiza();
    void tocaTile(int posicao);
    void btOKClick();
    void ValidaAcoes();

    void acAberturaDeMesaExecute();
    void acPesquisarItemExecute();
    void acCancelaItemExecute();
    void acPreFechamentoImprimirExecute();
    void acFecharMesaExecute();
    void acTranferenciaMesaExecute();
    void acTranferenciaItemExecute();
    void acPagamentoAntecipadoExecute();
    void acReabrirMesaExecute();
    void acCancelaMesaExecute();
    void acAlterarTituloMesaExecute();
    void acLimparMesaExecute();

    // Opens a table (its id) or comanda (its number) through the waiter dialog, then inserts items.
    void abre(const QString &tipo, int numero, int id_mesa, int status);
    // Item insertion with a known waiter (0: asked when the kind requires it, else the opening waiter).
    void insereItens(int id_garcom);

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void leOpcoes();
    void criaTela();
    void filtra(const QString &tipo);
    void desenha();
    void selecionaNumero(int numero);
    void carregaItens();
    bool comanda() const;
    ContextoMesa contexto();
    // The user confirming a right on the touch dialog when required (else the logged user); 0 when not confirmed.
    int usuarioSeExigido(bool exigido, const char *coluna);
    bool imprimeConta(int id_venda);
    bool semItens();

    int m_colunas = 1;
};

} // namespace tables
