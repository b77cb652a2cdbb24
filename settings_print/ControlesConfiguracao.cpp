/*
 * Supplies what a settings screen needs to build itself: a table of controls, a radio group widget
 * and the name lists for choices. The table is copied once into a shared vector and handed out by
 * reference, in the order it is written. ComboPorIndice tells, by key name, which combos are kept
 * as a position instead of a text, and it has to agree with the table's ComboIndice rows. The
 * radio group maps its buttons to positions from 0 and uses -1 for no choice. Because positions
 * may be stored, the order of items in the table and in the name lists matters as much as their
 * text.
 */
#include "settings_print/ControlesConfiguracao.h"

#include "platform/TefClient.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace settings_print {

namespace {

// clang-format off
const ControleConfiguracao tabela[] = {
    {"Geral", "", "CKFECHAMENTOCAIXAEMAIL", TipoControle::Marca, "Enviar fechamento do Caixa por email", ""},
    {"Geral", "", "edEmailFechamentoCaixa", TipoControle::Texto, "E-mail", ""},
    {"Geral", "", "ckcaixa_garcom", TipoControle::Marca, "Caixa somente para garçom", ""},
    {"Geral", "", "ckOcultar_menu_fiscal", TipoControle::Marca, "Ocultar menu fiscal no fechamento do cupom (Configure as opções em formas de pagamento)", ""},
    {"Geral", "", "CKUTILIZAR_SELECAO_PRECOS", TipoControle::Marca, "Utilizar preço a vista/prazo/atacado na venda", ""},
    {"Geral", "", "CODCLIENTEPADRAO", TipoControle::Texto, "Código cliente padrão para fiado", ""},
    {"Geral", "", "CKCLUBEPONTOS", TipoControle::Marca, "Ativa Clube de Pontos", ""},
    {"Geral", "", "CKVENDERSEMESTOQUE", TipoControle::Marca, "Vender sem Estoque", ""},
    {"Geral", "", "CKPERMITEACESSOPDV", TipoControle::Marca, "PERMITE ACESSO AO PDV", ""},
    {"Geral", "", "CKPERMITEACESSOBALCAO", TipoControle::Marca, "PERMITE ACESSO BALCÃO / BALCÃO TOUCH", ""},
    {"Geral", "", "CKPERMITEACESSOMESAECOMANDA", TipoControle::Marca, "PERMITE ACESSO MESA / COMANDA", ""},
    {"Geral", "", "CKPERMITEACESSODELIVERY", TipoControle::Marca, "PERMITE ACESSO AO DELIVERY", ""},
    {"Geral", "", "CKPERMITEACESSOFECHAMENTODECONTAS", TipoControle::Marca, "PERMITE ACESSO FECHAMENTO DE CONTAS", ""},
    {"Geral", "", "CKPERMITEACESSOMONITORPREPARO", TipoControle::Marca, "PERMITE ACESSO MONITOR DE PREPARO / MONITOR DE ENTREGA", ""},
    {"Geral", "", "CKTRABALHARTIPOOPCIONAIS", TipoControle::Marca, "Trabalhar com Tipo de Opcionais", ""},
    {"Geral", "", "CKVERSAONOVA", TipoControle::Marca, "Usar versão nova", ""},
    {"Geral", "", "CKBUSCARPARCIAL", TipoControle::Marca, "Abrir as Consultas com Busca Parcial Marcada", ""},
    {"Geral", "", "CKTEXTOMAIUSCULAS", TipoControle::Marca, "Cadastros e Pesquisas com letras Maiúsculas", ""},
    {"Geral", "", "CKNAOEXECUTARREMOTO", TipoControle::Marca, "Não Executar o Remoto", ""},
    {"Mesa", "", "edMensagemTxServico", TipoControle::Texto, "Mensagem para taxa de serviço (10% do garçom)", ""},
    {"Mesa", "", "CKCOUVERTMESA", TipoControle::Marca, "Ativar couvert na mesa", ""},
    {"Mesa", "", "edMensagemCouvertMesa", TipoControle::Texto, "Mensagem do couvert", ""},
    {"Mesa", "", "edValorCouvertFem", TipoControle::Numero, "Feminino", ""},
    {"Mesa", "", "edValorCouvertMasc", TipoControle::Numero, "Masculino", ""},
    {"Mesa", "", "CKCONSUMACAO", TipoControle::Marca, "Ativar consumação mínima", ""},
    {"Mesa", "", "EDVALORCONSUMACAO", TipoControle::Numero, "Valor da consumação mínima", ""},
    {"Mesa", "", "CKEXIGIRGARCOMLANCARITEM", TipoControle::Marca, "Solicitar senha para garçom lançar item na mesa", ""},
    {"Mesa", "", "CKEXIGIRSENHACANCELAMENTOITENS", TipoControle::Marca, "Exigir senha para cancelar item", ""},
    {"Mesa", "", "CKEXIGIRSENHATRANSFMESA", TipoControle::Marca, "Exigir senha para transferir mesa", ""},
    {"Mesa", "", "CKHABILITARALTERARVALORUNITARIO", TipoControle::Marca, "Habilitar valor unitário para venda", ""},
    {"Mesa", "", "CKAGRUPARITENSIGUAISMESA", TipoControle::Marca, "Agrupar itens com mesmo código na mesa", ""},
    {"Mesa", "", "CKEXIGEPREFECHAMENTOMESA", TipoControle::Marca, "Exigir a impressão do cupom de pré fechamento", ""},
    {"Mesa", "", "CKIMPRIMIRINGREDIENTESCOZINHAMESA", TipoControle::Marca, "Imprimir lista de ingredientes para cozinha", ""},
    {"Mesa", "", "CKFACIONADOMAIORVALORMESA", TipoControle::Marca, "Cobrar maior valor para Item Fracionado", ""},
    {"Mesa", "", "CKIMPRIMIRCUPOMCANCELAMENTOITEMMESA", TipoControle::Marca, "Imprimir cupom ao cancelar item", ""},
    {"Mesa", "", "CKLIBERACAOPOSFECHAMENTOMESA", TipoControle::Marca, "Aguardar liberação após o fechamento (limpeza)", ""},
    {"Mesa", "", "CKEXIGIRSENHAREABRIRMESA", TipoControle::Marca, "Exigir senha para reabrir mesa", ""},
    {"Mesa", "", "CKCEDERTROCOGARCOMMESA", TipoControle::Marca, "Ceder troco da venda ao garçom (caixinha)", ""},
    {"Mesa", "", "CKOCULTARVALORESMESA", TipoControle::Marca, "Ocultar valores da venda na Tela de Mesa", ""},
    {"Mesa", "", "CKAVISAESTOQUEMINIMOMESA", TipoControle::Marca, "Emitir aviso de estoque mínimo ao lançar item", ""},
    {"Mesa", "", "CKEXIGEJUSTIFICATIVACANCITEMMESA", TipoControle::Marca, "Exigir justificativa ao cancelar item", ""},
    {"Mesa", "", "CKEXIGIRSENHAFECHAMENTOMESA", TipoControle::Marca, "Exigir senha no fechamento da mesa", ""},
    {"Mesa", "", "CKEXIGIRSENHAPREFECHAMENTOMESA", TipoControle::Marca, "Exigir senha no pré fechamento da mesa", ""},
    {"Mesa", "", "CKIMPRIMIRVARIASVIASCUPOMMESA", TipoControle::Marca, "Permite escolher a quantidade de vias a imprimir no fechamento", ""},
    {"Mesa", "", "CKEXIGIRSENHAJUNTARMESA", TipoControle::Marca, "Exigir senha para juntar mesas", ""},
    {"Mesa", "", "CKEXIGIR70PCVALORUNITMESA", TipoControle::Marca, "Exigir valor mínimo de 70% do valor unitário", ""},
    {"Mesa", "", "CKFRACIONADO70PCCATDIFFMESA", TipoControle::Marca, "Cobrar 70% do valor quando fracionado de categorias diferentes", ""},
    {"Mesa", "", "CKNAOPERMITIRALTERARQTDMESATOUCH", TipoControle::Marca, "Não permitir alterar quantidade  do item (apenas modo touch)", ""},
    {"Mesa", "", "CKHABILITARALTERARVALORUNITARIOCOUVERTMESA", TipoControle::Marca, "Permitir alterar valor unitário no couvert artístico", ""},
    {"Mesa", "", "CKGARCONOBRIGATORIOMESA", TipoControle::Marca, "Garçom obrigatório ser informado", ""},
    {"Mesa", "", "CKCONSUMOMESA", TipoControle::Marca, "Controlar mesas sem consumo", ""},
    {"Mesa", "", "CKEXIGIRSENHACANCELARMESA", TipoControle::Marca, "Exigir senha para cancelar mesa", ""},
    {"Mesa", "", "CKEXIGIRSENHATRANSFERIRITEM", TipoControle::Marca, "Exigir senha para transferir Item", ""},
    {"Mesa", "", "CKEXIGIRNOMEMESA", TipoControle::Marca, "Exigir nome na abertura da mesa", ""},
    {"Mesa", "", "CKAGRUPARITENSIGUAISIMPRESSAOMESA", TipoControle::Marca, "Agrupar itens iguais na impressão do pré fechamento", ""},
    {"Mesa", "", "CKPERMITEDESCONTOFECHAMENTOMESA", TipoControle::Marca, "Permite desconto no fechamento do cupom", ""},
    {"Comanda", "", "CKEXIGIRGARCOMLANCARITEMCOMANDA", TipoControle::Marca, "Solicitar senha para garçom lançar item na mesa", ""},
    {"Comanda", "", "CKEXIGIRSENHACANCELAMENTOITENSCOMANDA", TipoControle::Marca, "Exigir senha para cancelar item", ""},
    {"Comanda", "", "CKHABILITARALTERARVALORUNITARIOCOMANDA", TipoControle::Marca, "Habilitar valor unitário para venda", ""},
    {"Comanda", "", "CKAGRUPARITENSIGUAISCOMANDA", TipoControle::Marca, "Agrupar itens com mesmo código na mesa", ""},
    {"Comanda", "", "CKEXIGEPREFECHAMENTOCOMANDA", TipoControle::Marca, "Exigir a impressão do cupom de pré fechamento", ""},
    {"Comanda", "", "CKIMPRIMIRINGREDIENTESCOZINHACOMANDA", TipoControle::Marca, "Imprimir lista de ingredientes para cozinha", ""},
    {"Comanda", "", "CKFACIONADOMAIORVALORCOMANDA", TipoControle::Marca, "Cobrar maior valor para Item Fracionado", ""},
    {"Comanda", "", "CKEXIGIRSENHACANCELAMENTOCOMANDA", TipoControle::Marca, "Exigir senha para cancelar comanda", ""},
    {"Comanda", "", "CKIMPRIMIRCUPOMCANCELAMENTOITEMCOMANDA", TipoControle::Marca, "Imprimir cupom ao cancelar item", ""},
    {"Comanda", "", "CKLIBERACAOPOSFECHAMENTOCOMANDA", TipoControle::Marca, "Aguardar liberação após o fechamento (limpeza)", ""},
    {"Comanda", "", "CKEXIGIRSENHAREABRIRCOMANDA", TipoControle::Marca, "Exigir senha para reabrir mesa", ""},
    {"Comanda", "", "CKCEDERTROCOGARCOMCOMANDA", TipoControle::Marca, "Ceder troco da venda ao garçom (caixinha)", ""},
    {"Comanda", "", "CKOCULTARVALORESCOMANDA", TipoControle::Marca, "Ocultar valores da venda na Tela de Mesa", ""},
    {"Comanda", "", "CKAVISAESTOQUEMINIMOCOMANDA", TipoControle::Marca, "Emitir aviso de estoque mínimo ao lançar item", ""},
    {"Comanda", "", "CKEXIGEJUSTIFICATIVACANCITEMCOMANDA", TipoControle::Marca, "Exigir justificativa ao cancelar item", ""},
    {"Comanda", "", "CKEXIGIRSENHAPREFECHAMENTOCOMANDA", TipoControle::Marca, "Exigir senha no pré fechamento da mesa", ""},
    {"Comanda", "", "CKEXIGIRSENHAFECHAMENTOCOMANDA", TipoControle::Marca, "Exigir senha no fechamento da mesa", ""},
    {"Comanda", "", "CKIMPRIMIRVARIASVIASCUPOMCOMANDA", TipoControle::Marca, "Permite escolher a quantidade de vias a imprimir no fechamento", ""},
    {"Comanda", "", "CKEXIGIRSENHAJUNTARCOMANDA", TipoControle::Marca, "Exigir senha para juntar mesas", ""},
    {"Comanda", "", "CKEXIGIR70PCVALORUNITCOMANDA", TipoControle::Marca, "Exigir valor mínimo de 70% do valor unitário", ""},
    {"Comanda", "", "CKFRACIONADO70PCCATDIFFCOMANDA", TipoControle::Marca, "Cobrar 70% do valor quando fracionado de categorias diferentes", ""},
    {"Comanda", "", "CKNAOPERMITIRALTERARQTDCOMANDATOUCH", TipoControle::Marca, "Não permitir alterar quantidade  do item (apenas modo touch)", ""},
    {"Comanda", "", "CKHABILITARALTERARVALORUNITARIOCOUVERTCOMANDA", TipoControle::Marca, "Permitir alterar valor unitário no couvert artístico", ""},
    {"Comanda", "", "CKAGRUPARITENSIGUAISIMPRESSAOCOMANDA", TipoControle::Marca, "Agrupar itens iguais na impressão do pré fechamento", ""},
    {"Comanda", "", "CKGARCONOBRIGATORIOCOMANDA", TipoControle::Marca, "Garçom obrigatório ser informado", ""},
    {"Comanda", "", "CKPERMITEDESCONTOFECHAMENTOCOMANDA", TipoControle::Marca, "Permite desconto no fechamento do cupom", ""},
    {"Comanda", "", "edMensagemTxServicoComanda", TipoControle::Texto, "Mensagem para taxa de serviço (10% do garçom)", ""},
    {"Comanda", "", "CKCOUVERTCOMANDA", TipoControle::Marca, "Ativar couvert na comanda", ""},
    {"Comanda", "", "edMensagemCouvertComanda", TipoControle::Texto, "Mensagem do couvert", ""},
    {"Comanda", "", "EDVALORCOUVERTFEMCOMANDA", TipoControle::Numero, "Feminino", ""},
    {"Comanda", "", "EDVALORCOUVERTMASCCOMANDA", TipoControle::Numero, "Masculino", ""},
    {"Comanda", "", "CKCONSUMACAOCOMANDA", TipoControle::Marca, "Ativar consumação mínima", ""},
    {"Comanda", "", "EDVALORCONSUMACAOCOMANDA", TipoControle::Numero, "Valor da consumação mínima", ""},
    {"Comanda", "", "CKCONSUMOCOMANDA", TipoControle::Marca, "Controlar comandas sem consumo", ""},
    {"Comanda", "", "CKUTILIZAMAPA", TipoControle::Marca, "Solicitar localização da comanada na abertura", ""},
    {"Comanda", "", "CKIMPRIMIRCUPOMCANCELAMENTOCOMANDA", TipoControle::Marca, "Imprimir cupom ao cancelar COMANDA", ""},
    {"Delivery", "", "CKHABILITARALTERARVALORUNITARIODL", TipoControle::Marca, "Habilitar valor unitário para venda", ""},
    {"Delivery", "", "edMensagemCupomDelivery", TipoControle::Texto, "Mensagem no cupom de fechamento", ""},
    {"Delivery", "", "CKIMPRIMIRINGREDIENTESCOZINHADELIVERY", TipoControle::Marca, "Imprimir lista de ingredientes para cozinha", ""},
    {"Delivery", "", "CKFACIONADOMAIORVALORDELIVERY", TipoControle::Marca, "Cobrar maior valor para Item Fracionado", ""},
    {"Delivery", "", "CKNUMEROVENDAPORCAIXADELIVERY", TipoControle::Marca, "Zerar número de pedido (venda) ao fechar o caixa", ""},
    {"Delivery", "", "CKIMPRIMIRCUPOMFECHAMENTODELIVERY", TipoControle::Marca, "Imprimir cupom não fiscal no fechamento", ""},
    {"Delivery", "", "CKCEDERTROCOENTREGADORDELIVERY", TipoControle::Marca, "Ceder troco da venda ao entregador (caixinha)", ""},
    {"Delivery", "", "CKSUPRIMIRCABECALHORODAPEDELIVERY", TipoControle::Marca, "Não imprimir cabeçalho e rodapé no cupom", ""},
    {"Delivery", "", "CKAVISAESTOQUEMINIMODELIVERY", TipoControle::Marca, "Emitir aviso de estoque mínimo ao lançar item", ""},
    {"Delivery", "", "CKPERMITEALTERARTAXADELIVERY", TipoControle::Marca, "Permite alterar a taxa de delivery no momento da venda", ""},
    {"Delivery", "", "CKNAOIMPRIMIRCOZINHADELIVERY", TipoControle::Marca, "Não enviar itens para impressora de produção (cozinha)", ""},
    {"Delivery", "", "CKFRACIONADO70PCCATDIFFDELIVERY", TipoControle::Marca, "Cobrar 70% do valor quando fracionado de categorias diferentes", ""},
    {"Delivery", "", "CKEXIGIR70PCVALORUNITDELIVERY", TipoControle::Marca, "Exigir valor mínimo de 70% do valor unitário", ""},
    {"Delivery", "", "ckImprimirDadosEndClienteCozinhaDelivery", TipoControle::Marca, "Imprimir endereço do cliente na impressão de produção (cozinha)", ""},
    {"Delivery", "", "ckTaxadeliverypadrao", TipoControle::Marca, "Habilita taxa de delivery valor único", ""},
    {"Delivery", "", "CKMULTIPLASJANELASDELIVERY", TipoControle::Marca, "Permitir Multiplas Janelas de Delivery", ""},
    {"Delivery", "", "CKEXIGEJUSTIFICATIVACANCITEMDELIVERY", TipoControle::Marca, "Exigir justificativa ao cancelar item", ""},
    {"Delivery", "", "CKUTILIZAIDCHAMADA", TipoControle::Marca, "Utiliza identificador de chamada", ""},
    {"Delivery", "", "edPortaIDChamada", TipoControle::Texto, "Porta COM", ""},
    {"Delivery", "", "cbBaudIDChamada", TipoControle::ComboTexto, "Baud Rate", "9600"},
    {"Delivery", "", "cbDatabIDChamada", TipoControle::ComboTexto, "Data bits", "5|6|7|8"},
    {"Delivery", "", "cbStopIDChamada", TipoControle::ComboTexto, "Stop bit", "1|1.5|2"},
    {"Delivery", "", "cbParidadeIDChamada", TipoControle::ComboTexto, "Paridade", "None|Odd|Even|Mark|Space"},
    {"Delivery", "", "cbFlowcontrolIDChamada", TipoControle::ComboTexto, "Flow control", "None|Hardware|Software|Custom"},
    {"Delivery", "", "CKIGNORADDDIDCHAMADA", TipoControle::Marca, "Ignorar DDD (dois primeiros dígitos) ao identificar", ""},
    {"PDV", "", "CKALTERARVALORUNITARIOPDV", TipoControle::Marca, "Permite alterar valor unitário do item", ""},
    {"PDV", "", "CKALTERARQTDPDV", TipoControle::Marca, "Permite alterar quantidade  do item", ""},
    {"PDV", "", "CKPERMITEDESCONTOFECHAMENTOPDV", TipoControle::Marca, "Permite desconto no fechamento", ""},
    {"PDV", "", "CKPERMITEDESCONTOITEMPDV", TipoControle::Marca, "Permite desconto no item", ""},
    {"PDV", "", "CKEXIGIRSENHACANCELAMENTOITENSPDV", TipoControle::Marca, "Solicitar senha para cancelamento do item", ""},
    {"PDV", "", "CKEXIGIRSENHACANCELAMENTOVENDAPDV", TipoControle::Marca, "Solicitar senha para cancelamento da venda", ""},
    {"PDV", "", "CKSOLICITARCLIENTEVENDAPDV", TipoControle::Marca, "Solicitar cliente na abertura da venda", ""},
    {"PDV", "", "CKAVISAESTOQUEMINIMOPDV", TipoControle::Marca, "Emitir aviso de estoque mínimo ao lançar item", ""},
    {"PDV", "", "CKEXIGEJUSTIFICATIVACANCITEMPDV", TipoControle::Marca, "Exigir justificativa ao cancelar item", ""},
    {"PDV", "", "CKIMPRIMIRVARIASVIASCUPOMPDV", TipoControle::Marca, "Permite escolher a quantidade de vias a imprimir no fechamento", ""},
    {"PDV", "", "CKPERMITEALTERARQUANTIDADEBALANCAPDV", TipoControle::Marca, "Permite alterar peso (quantidade) obtido da balança", ""},
    {"Balcão", "", "CKFACIONADOMAIORVALORBALCAO", TipoControle::Marca, "Cobrar maior valor para Item Fracionado", ""},
    {"Balcão", "", "CKUTILIZAPAINELSENHABALCAO", TipoControle::Marca, "Utiliza painel de senha", ""},
    {"Balcão", "", "CKALTERARVALORUNITARIOBALCAO", TipoControle::Marca, "Permite alterar valor unitário do item", ""},
    {"Balcão", "", "CKEXIGIRSENHACANCELAMENTOITENSBALCAO", TipoControle::Marca, "Solicitar senha para cancelamento do item", ""},
    {"Balcão", "", "CKSOLICITARCLIENTEVENDABALCAO", TipoControle::Marca, "Solicitar cliente na abertura da venda", ""},
    {"Balcão", "", "CKEXIGIRSENHACANCELAMENTOVENDABALCAO", TipoControle::Marca, "Solicitar senha para cancelamento da venda", ""},
    {"Balcão", "", "CKPERMITEDESCONTOFECHAMENTOBALCAO", TipoControle::Marca, "Permite desconto no fechamento do cupom", ""},
    {"Balcão", "", "CKBALCAOMODOTOUCH", TipoControle::Marca, "Utilizar a venda em Balcão no modo Touch", ""},
    {"Balcão", "", "CKEMITEFISCALBALCAO", TipoControle::Marca, "Emite Fiscal", ""},
    {"Balcão", "", "CKEXIBECODPRODUTOBALCAOTOUCH", TipoControle::Marca, "Habilitar campo de código do produto para busca (Touch)", ""},
    {"Balcão", "", "CKOCULTAOBSTECLADOBALCAOTOUCH", TipoControle::Marca, "Ocultar campo de observações e teclado (Touch)", ""},
    {"Balcão", "", "CKAVISAESTOQUEMINIMOBALCAO", TipoControle::Marca, "Emitir aviso de estoque mínimo ao lançar item", ""},
    {"Balcão", "", "CKEXIGEJUSTIFICATIVACANCITEMBALCAO", TipoControle::Marca, "Exigir justificativa ao cancelar item", ""},
    {"Balcão", "", "ckImprimirVariasViasCupomBalcao", TipoControle::Marca, "Permite escolher a quantidade de vias a imprimir no fechamento", ""},
    {"Balcão", "", "ckImprimirDuasViasCupomBalcao", TipoControle::Marca, "Sempre imprimir duas vias no fechamento", ""},
    {"Balcão", "", "CKNAOIMPRIMIRCOZINHABALCAO", TipoControle::Marca, "Não enviar itens para impressora de produção (cozinha)", ""},
    {"Balcão", "", "CKPERMITEDESCONTOITEMBALCAO", TipoControle::Marca, "Permite desconto no item", ""},
    {"Balcão", "", "CKBALCAOEVENTO", TipoControle::Marca, "Utilizar Balcão em modo EVENTO", ""},
    {"Balcão", "", "CKVENDARAPIDA", TipoControle::Marca, "Utilizar Modo Venda rápida", ""},
    {"Orçamento", "", "CKPERMITEALTERARVALORUNITARIOORCAMENTO", TipoControle::Marca, "Permite alterar valor unitário do item", ""},
    {"Orçamento", "", "CKPERMITEDESCONTOFECHAMENTOORCAMENTO", TipoControle::Marca, "Permite desconto no fechamento", ""},
    {"Orçamento", "", "CKPERMITEDESCONTOITEMORCAMENTO", TipoControle::Marca, "Permite desconto no item", ""},
    {"Orçamento", "", "CKIMPRIMIRVARIASVIASCUPOMORCAMENTO", TipoControle::Marca, "Permite escolher a quantidade de vias a imprimir no fechamento", ""},
    {"Orçamento", "", "CKPERMITEACRESCIMOFECHAMENTOORCAMENTO", TipoControle::Marca, "Permite acréscimo no fechamento", ""},
    {"Orçamento", "", "CKIMPRIMIRFANTASIAORCAMENTO", TipoControle::Marca, "Imprimir nome fantasia da empresa na impressão do orçamento", ""},
    {"Orçamento", "", "EDORCAMENTODIASVALIDADE", TipoControle::Spin, "Dias padrão para validade", ""},
    {"Financeiro", "", "EDTPORTAXAGARCON", TipoControle::Numero, "Comissão dos garçons sobre taxa de serviço:", ""},
    {"Financeiro", "", "EDTPORTAXAGERAL", TipoControle::Numero, "Comissão geral de funcionários sobre taxa de Serviço:", ""},
    {"Financeiro", "", "EDTPORTAXARESTAURANTE", TipoControle::Numero, "Comissão do restaurante sobre taxa de Serviço:", ""},
    {"Backup", "", "edCaminhoPgDump", TipoControle::Texto, "Caminho pg_dump.exe", ""},
    {"Backup", "", "edRepositorioBkp", TipoControle::Texto, "Diretório de backup", ""},
    {"Backup", "", "EDREPOSITORIOBKP2", TipoControle::Texto, "Diretório de backup DropBox)", ""},
    {"Backup", "", "ckBackupAutomatico", TipoControle::Marca, "Executar backup automaticamente neste computador", ""},
    {"Backup", "", "CKBACKUPAUTOMATICOEXCLUIRANTIGOS", TipoControle::Marca, "Excluir arquivos de backup antigos (mantém os 4 mais novos)", ""},
    {"Teclado", "", "chkTeclado", TipoControle::Marca, "Utiliza Teclado", ""},
    {"Cloud", "", "EHOST", TipoControle::Texto, "Host", ""},
    {"Cloud", "", "EPORT", TipoControle::Texto, "Porta", ""},
    {"Cloud", "", "EDUSERNAMEDW", TipoControle::Texto, "Usuário", ""},
    {"Cloud", "", "EDPASSWORDDW", TipoControle::Texto, "Senha", ""},
    {"Cloud", "", "CMB_TMP", TipoControle::ComboTexto, "TimeOut", "1 minuto|2 minutos|3 minutos|5 minutos"},
    {"Cloud", "", "CKSINCRONIZARNFCE", TipoControle::Marca, "Sincronizar Nfces", ""},
    {"Cloud", "", "CHECKBOX4", TipoControle::Marca, "Utiliza Gerenciador WEB", ""},
    {"Cloud", "", "CHECKBOX5", TipoControle::Marca, "Utiliza Comanda on-line", ""},
    {"Mobile", "", "CHServerMobi", TipoControle::Marca, "Servidor para Pedidos da comanda Mobile", ""},
    {"InteDElivery", "", "CKALERTAIFOOD", TipoControle::Marca, "Alertar Pedidos", ""},
    {"InteDElivery", "", "edClient_id", TipoControle::Texto, "Cliente id:", ""},
    {"InteDElivery", "", "edClient_secret", TipoControle::Texto, "Cliente Secret", ""},
    {"InteDElivery", "", "edtVerificationUrl", TipoControle::Texto, "Informe o Código de autorização", ""},
    {"InteDElivery", "", "EDTAUTHORIZATIONCODE", TipoControle::Texto, "Código de autorização", ""},
    {"InteDElivery", "", "CKALERTAWABIZ", TipoControle::Marca, "Alertar Pedidos", ""},
    {"SAT / MFE", "", "EDSATCODATIVACAO", TipoControle::Texto, "Código de ativação", ""},
    {"SAT / MFE", "", "CBINDRATISSQN", TipoControle::ComboTexto, "Ind. Rat. ISSQN", "S|N"},
    {"SAT / MFE", "", "CBINDEXIGISSQN", TipoControle::ComboTexto, "Ind. Exig. ISSQN", "1|2|3|4|5|6|7"},
    {"SAT / MFE", "", "EDSWHCNPJ", TipoControle::Texto, "CNPJ Sw. House", ""},
    {"SAT / MFE", "", "EDASSSWH", TipoControle::Texto, "Assinatura Sw. House (344 caracteres)", ""},
    {"SAT / MFE", "", "EDCAMINHODLLSAT", TipoControle::Texto, "Caminho DLL", ""},
    {"SAT / MFE", "", "EDSATDIRETORIOXML", TipoControle::Texto, "Diretório XML (cupons)", ""},
    {"SAT / MFE", "", "edSATVersaoLayout", TipoControle::Texto, "Versão Layout", ""},
    {"SAT / MFE", "", "EDMFETIMEOUT", TipoControle::Spin, "Timeout", ""},
    {"SAT / MFE", "", "edMFEInput", TipoControle::Texto, "Pasta de Entrada", ""},
    {"SAT / MFE", "", "edMFEOutput", TipoControle::Texto, "Pasta de Saída", ""},
    {"SAT / MFE", "", "rgTipoSisSAT", TipoControle::Grupo, "Sistema utilizado", "SAT|MFE"},
    {"SAT / MFE", "", "EDSATREDEIP", TipoControle::Texto, "IP", ""},
    {"SAT / MFE", "", "EDSATREDEMASK", TipoControle::Texto, "Máscara", ""},
    {"SAT / MFE", "", "EDSATREDEGW", TipoControle::Texto, "Gateway", ""},
    {"SAT / MFE", "", "EDSATREDEDNS1", TipoControle::Texto, "DNS 1", ""},
    {"SAT / MFE", "", "EDSATREDEDNS2", TipoControle::Texto, "DNS 2", ""},
    {"SAT / MFE", "", "EDSATREDEUSUARIO", TipoControle::Texto, "Usuário PPPoE", ""},
    {"SAT / MFE", "", "EDSATREDESENHA", TipoControle::Texto, "Senha PPPoE", ""},
    {"SAT / MFE", "", "EDSATREDESSID", TipoControle::Texto, "SSID", ""},
    {"SAT / MFE", "", "cbSATRedeSeg", TipoControle::ComboIndice, "Segurança", "NONE|WEP|WPA-PERSONAL|WPA-ENTERPRISE"},
    {"SAT / MFE", "", "EDSATREDECODIGO", TipoControle::Texto, "Código (Wi-Fi)", ""},
    {"SAT / MFE", "", "cbSATRedeProxy", TipoControle::ComboIndice, "Proxy", "0= Não usa proxy|1= Proxy com configuração|2= Proxy transparente"},
    {"SAT / MFE", "", "EDSATREDEPROXYIP", TipoControle::Texto, "IP do proxy", ""},
    {"SAT / MFE", "", "EDSATREDEPROXYUSER", TipoControle::Texto, "Usuário do proxy", ""},
    {"SAT / MFE", "", "EDSATREDEPROXYSENHA", TipoControle::Texto, "Senha do proxy", ""},
    {"SAT / MFE", "", "EDSATREDEPROXYPORTA", TipoControle::Spin, "Porta do proxy", ""},
    {"SAT / MFE", "", "rgSATRedeTipoLan", TipoControle::Grupo, "Tipo de rede", "DHCP|PPPoE|IPFIX"},
    {"SAT / MFE", "", "rgSATRedeTipoInter", TipoControle::Grupo, "Interface", "ETHE|WIFI"},
    {"SAT / MFE", "", "rgTipoPreviewSat", TipoControle::Grupo, "Modo de Impressão (Preview)", "SIM|NÃO"},
    {"SAT / MFE", "", "EDITMONITORPC", TipoControle::Texto, "Nome computador monitor", ""},
    {"SAT / MFE", "", "ckUtilizaSAT", TipoControle::Marca, "Utiliza SAT / MFE", ""},
    {"NFE / NFCe", "Dados NFCe", "EDNFCEJUSTIFICATIVACONTINGENCIA", TipoControle::Texto, "Justificativa de contingência:", ""},
    {"NFE / NFCe", "Dados NFCe", "CKNFCEEMITIREMCONTINGENCIA", TipoControle::Marca, "Sempre emitir em contingência", ""},
    {"NFE / NFCe", "Dados NFCe", "CKNFCESUGERIRCONTINGENCIA", TipoControle::Marca, "Sugerir emitir em contingência na ocorrência de erros", ""},
    {"NFE / NFCe", "Dados NFCe", "EDNFCENUMEROVIAS", TipoControle::Spin, "Número de vias na impressão:", ""},
    {"NFE / NFCe", "Dados NFCe", "opt_nao_imprimir_nfce", TipoControle::Marca, "Não Imprimir NFCe", ""},
    {"NFE / NFCe", "Dados NFCe", "opt_perguntar_imprimir_nfce", TipoControle::Marca, "Perguntar antes de Imprimir NFCe", ""},
    {"NFE / NFCe", "Dados NFCe", "CodSerieNfce", TipoControle::Texto, "Série da NFCe", ""},
    {"NFE / NFCe", "Dados NFe", "EDNFECFOPSAIDAPADRAO", TipoControle::Texto, "CFOP de Saída padrão", ""},
    {"NFE / NFCe", "Dados NFe", "EDNFEINFOCOMPLEMENTARPADRAO", TipoControle::Texto, "Informações complementares padrão", ""},
    {"NFE / NFCe", "Dados NFe", "EDSITE", TipoControle::Texto, "Site", ""},
    {"NFE / NFCe", "Dados NFe", "edLogotipo", TipoControle::Texto, "Caminho logotipo", ""},
    {"NFE / NFCe", "Certificado", "EDNFCESENHACERTIFICADO", TipoControle::Texto, "Senha", ""},
    {"NFE / NFCe", "Certificado", "edNFCeNumSerieCertificado", TipoControle::Texto, "Número de Série", ""},
    {"NFE / NFCe", "Certificado", "EDNFCECAMINHOCERTIFICADO", TipoControle::Texto, "Arquivo do certificado", ""},
    {"NFE / NFCe", "Certificado", "ckNFCeAssinar", TipoControle::Marca, "Assinar", ""},
    {"NFE / NFCe", "Certificado", "edNFCeSHA256", TipoControle::Texto, "Texto", ""},
    {"NFE / NFCe", "Certificado", "cbNFCeTipoEmissaoSSLLib", TipoControle::ComboIndice, "Tipo de Emissão (SSLLib)", ""},
    {"NFE / NFCe", "Certificado", "cbNFCECryptLib", TipoControle::ComboIndice, "CryptLib", ""},
    {"NFE / NFCe", "Certificado", "cbNFCEHttpLib", TipoControle::ComboIndice, "HttpLib", ""},
    {"NFE / NFCe", "Certificado", "cbNFCEXmlSignLib", TipoControle::ComboIndice, "XMLSignLib", ""},
    {"NFE / NFCe", "Geral", "CKNFCESALVAR", TipoControle::Marca, "Salvar Arquivos de Envio e Resposta", ""},
    {"NFE / NFCe", "Geral", "CKNFCEATUALIZARXML", TipoControle::Marca, "Atualizar XML", ""},
    {"NFE / NFCe", "Geral", "CKNFCEEXIBIRERROSCHEMA", TipoControle::Marca, "Exibir Erro Schema", ""},
    {"NFE / NFCe", "Geral", "edNFCeFormatoAlerta", TipoControle::Texto, "Formato Alerta", ""},
    {"NFE / NFCe", "Geral", "cbNFCeModeloDF", TipoControle::ComboIndice, "Modelo Documento Fiscal", "moNFe|moNFCe"},
    {"NFE / NFCe", "Geral", "CKNFCERETIRARACENTOS", TipoControle::Marca, "Retirar Acentos dos XMLs enviados", ""},
    {"NFE / NFCe", "Geral", "cbNFCeVersaoDF", TipoControle::ComboIndice, "Versão Documento Fiscal", "ve200|ve300|ve310|ve400"},
    {"NFE / NFCe", "Geral", "EDNFCEIDTOKEN", TipoControle::Texto, "IdToken/IdCSC", ""},
    {"NFE / NFCe", "Geral", "EDNFCETOKEN", TipoControle::Texto, "Token/CSC", ""},
    {"NFE / NFCe", "Geral", "EDNFCEPATHLOGS", TipoControle::Texto, "Diretório de logs", ""},
    {"NFE / NFCe", "Geral", "EDNFCEPATHSCHEMAS", TipoControle::Texto, "Diretórios com os arquivos XSD(Schemas)", ""},
    {"NFE / NFCe", "Geral", "cbNFCeVersaoQR", TipoControle::ComboIndice, "Versão do QRCode", "veqr000|veqr100|veqr200"},
    {"NFE / NFCe", "Geral", "RESPTECCONTATO", TipoControle::Texto, "CONTATO", ""},
    {"NFE / NFCe", "Geral", "RESPTECEMAIL", TipoControle::Texto, "Email do Contato", ""},
    {"NFE / NFCe", "Geral", "RESPTECIDCSRT", TipoControle::Texto, "Identificador do CSRT", ""},
    {"NFE / NFCe", "Geral", "RESPTECCNPJ", TipoControle::Texto, "CNPJ", ""},
    {"NFE / NFCe", "Geral", "RESPTECTELEFONE", TipoControle::Texto, "Telefone", ""},
    {"NFE / NFCe", "WebService", "CKNCFEVISUALIZAR", TipoControle::Marca, "Visualizar Mensagem", ""},
    {"NFE / NFCe", "WebService", "CBNFCEUF", TipoControle::ComboTexto, "Selecione UF de Destino:", "AC|AL|AP|AM|BA|CE|DF|ES|GO|MA|MT|MS|MG|PA|PB|PR|PE|PI|RJ|RN|RS|RO|RR|SC|SP|SE|TO"},
    {"NFE / NFCe", "WebService", "CKNCFESALVARSOAP", TipoControle::Marca, "Salvar envelope SOAP", ""},
    {"NFE / NFCe", "WebService", "RGNFCETIPOAMB", TipoControle::Grupo, "Selecione o Ambiente de Destino", "Produção|Homologação"},
    {"NFE / NFCe", "WebService", "edNFCeTimeout", TipoControle::Texto, "TimeOut", ""},
    {"NFE / NFCe", "WebService", "cbSSLType", TipoControle::ComboIndice, "SSLType", ""},
    {"NFE / NFCe", "WebService", "EDNFCEPROXYHOST", TipoControle::Texto, "Host", ""},
    {"NFE / NFCe", "WebService", "EDNFCEPROXYPORTA", TipoControle::Texto, "Porta", ""},
    {"NFE / NFCe", "WebService", "EDNFCEPROXYUSER", TipoControle::Texto, "Usuário", ""},
    {"NFE / NFCe", "WebService", "EDNFCEPROXYSENHA", TipoControle::Texto, "Senha", ""},
    {"NFE / NFCe", "WebService", "CKNCFEAJUSTARAUT", TipoControle::Marca, "Ajustar Automaticamente", ""},
    {"NFE / NFCe", "WebService", "edNFCeTentativas", TipoControle::Texto, "Tentativas", ""},
    {"NFE / NFCe", "WebService", "edNFCeIntervalo", TipoControle::Texto, "Intervalo (segundos)", ""},
    {"NFE / NFCe", "WebService", "edNFCeAguardar", TipoControle::Texto, "Aguardar", ""},
    {"NFE / NFCe", "DANFe", "cbNFCeTipoDanfe", TipoControle::ComboIndice, "Tipo de DANFCe", ""},
    {"NFE / NFCe", "DANFe", "cbNFeTipoDanfe", TipoControle::ComboIndice, "Tipo de DANFe", ""},
    {"NFE / NFCe", "", "ckUtilizaNFE", TipoControle::Marca, "Utiliza NFe / NFCe", ""},
    {"ECF", "", "CKECFTENTARNOVAMENTE", TipoControle::Marca, "Tentar Novamente", ""},
    {"ECF", "", "CKECFBLOQUEIAMOUSETECLADO", TipoControle::Marca, "Bloqueia Mouse Teclado", ""},
    {"ECF", "", "CKECFEXIBEMSG", TipoControle::Marca, "Exibe Msg Aguarde...", ""},
    {"ECF", "", "CKECFARREDONDAPORQTD", TipoControle::Marca, "Arredondamento por Quantidade", ""},
    {"ECF", "", "CKECFGAVETASINALINVERTIDO", TipoControle::Marca, "Gaveta Sinal Invertido", ""},
    {"ECF", "", "CKECFDESCRICAOGRANDE", TipoControle::Marca, "Descrição Grande", ""},
    {"ECF", "", "EDECFMSGTRABALHANDO", TipoControle::Texto, "Mensagem trabalhando", ""},
    {"ECF", "", "CKECFARREDONDAMENTOITEMMFD", TipoControle::Marca, "Arredondamento Item MFD", ""},
    {"ECF", "", "EDECFMSGAGUARDE", TipoControle::Texto, "Mensagem aguarde", ""},
    {"ECF", "", "CKECFINDICEFORMAPAGDUASCASAS", TipoControle::Marca, "Índice de forma de pagamento com duas casas", ""},
    {"ECF", "", "CBECFBAUD", TipoControle::ComboTexto, "Baud", "110|300|600|1200|2400|4800|9600|14400|19200|38400|56000|57600"},
    {"ECF", "", "CBECFDATABITS", TipoControle::ComboTexto, "Data Bits", "5|6|7|8"},
    {"ECF", "", "cbECFParity", TipoControle::ComboIndice, "Parity", "none|odd|even|mark|space"},
    {"ECF", "", "cbECFStopBits", TipoControle::ComboIndice, "Stop Bits", "s1|s1,5|s2"},
    {"ECF", "", "cbECFHandShaking", TipoControle::ComboIndice, "HandShaking", "Nenhum|XON/XOFF|RTS/CTS|DTR/DSR"},
    {"ECF", "", "CBECFPORTA", TipoControle::ComboTexto, "Porta", "COM1|COM2|COM3|COM4|COM5|COM6|COM7|COM8"},
    {"ECF", "", "cbECFModelo", TipoControle::ComboIndice, "Modelo", ""},
    {"ECF", "", "EDECFTIMEOUT", TipoControle::Spin, "TimeOut", ""},
    {"ECF", "", "EDECFINTERVALOAPOSCOMANDO", TipoControle::Spin, "Intervalo após comando", ""},
    {"ECF", "", "EDECFLINBUF", TipoControle::Spin, "Linhas no buffer", ""},
    {"ECF", "", "EDECFPAGINACODIGO", TipoControle::Spin, "Página de código", ""},
    {"ECF", "", "ckUtilizaECF", TipoControle::Marca, "Utiliza ECF", ""},
    {"Impressão", "", "CKIMPRIMEPEDIDOSCOZINHA", TipoControle::Marca, "Imprimir pedidos à cozinha a partir deste computador", ""},
    {"Impressão", "", "CKREPLICAIMPRESSAOCOZINHA", TipoControle::Marca, "Replicar impressão dos itens do pedido em todas as impressoras de produção", ""},
    {"Impressão", "", "seQtdeViasProducao", TipoControle::Spin, "Qtde. de vias de produção", ""},
    {"Impressão", "", "ckImpressaoProducaoExpandido", TipoControle::Marca, "Usar fontes grandes na impressão (modo ESC/POS)", ""},
    {"Impressão", "", "CKMonitorImpressao", TipoControle::Marca, "USAR MONITOR DE IMPRESSÃO PARA EXIBIR OS ERROS", ""},
    {"Impressão", "", "CKValoresImpressao", TipoControle::Marca, "Imprimir valores  dos pedidos", ""},
    {"Impressão", "", "cxModoImpTermica", TipoControle::Grupo, "Etiqueta térmica", ""},
    {"Impressão", "", "cxModoImpBalcao", TipoControle::Grupo, "Balcão", ""},
    {"Impressão", "", "cxModoImpCozinha", TipoControle::Grupo, "Cozinha", ""},
    {"Impressão", "", "cxModoImpCozinha2", TipoControle::Grupo, "Salão", ""},
    {"Impressão", "", "cxModoImpBar", TipoControle::Grupo, "Bar", ""},
    {"Impressão", "", "cxModoImpBar2", TipoControle::Grupo, "Ambiente", ""},
    {"Impressão", "", "cxModoImpCaixa", TipoControle::Grupo, "Caixa", ""},
    {"Impressão", "", "cxModoImpDelivery", TipoControle::Grupo, "Delivery", ""},
    {"Impressão", "", "cxModoImpExtra1", TipoControle::Grupo, "Extra 1", ""},
    {"Impressão", "", "cxModoImpExtra2", TipoControle::Grupo, "Extra 2", ""},
    {"Gaveta", "", "cbPortaImpGaveta", TipoControle::ComboTexto, "Compartilhamento / Porta", ""},
    {"Gaveta", "", "CKUTILIZAGAVETA", TipoControle::Marca, "Utiliza gaveta de dinheiro", ""},
    {"Balança", "", "ckUtilizaBalanca", TipoControle::Marca, "Utiliza balança", ""},
    {"Balança", "", "cbBalancaPortaSerial", TipoControle::ComboTexto, "Porta Serial", "COM1|COM2|COM3|COM4|COM5|COM6|COM7|COM8"},
    {"Balança", "", "cbBalancaBaud", TipoControle::ComboTexto, "Baud rate", "110|300|600|1200|2400|4800|9600|14400|19200|38400|56000|57600"},
    {"Balança", "", "cbBalancaDataBits", TipoControle::ComboTexto, "Data Bits", "5|6|7|8"},
    {"Balança", "", "edBalancaTimeOut", TipoControle::Spin, "TimeOut", ""},
    {"Balança", "", "EDBALANCALARGURACODIGOBARRAS", TipoControle::Spin, "Largura do código de barras (A)", ""},
    {"Balança", "", "EDBALANCACODIGOBARRASDIGITOINICIAL", TipoControle::Spin, "Dígito inicial (C)", ""},
    {"Balança", "", "EDBALANCALARGURACODIGOPRODUTO", TipoControle::Spin, "Largura do código do produto (B)", ""},
    {"Balança", "", "RBCODBARRAPRECOTOTAL", TipoControle::BotaoRadio, "Preço Total", ""},
    {"Balança", "", "RBCODBARRAPESO", TipoControle::BotaoRadio, "Peso", ""},
    {"Balança", "", "EDTPRODUTOBALANCA", TipoControle::Texto, "Produto", ""},
    {"TEF", "", "cbxGP", TipoControle::ComboIndice, "Selecionar o G.P.", ""},

};
// clang-format on

QStringList numerados(const QString &primeiro, const QString &prefixo, int total)
{
    // The first name takes position 0 and counts towards total. It is the entry without a number,
    // such as "balNenhum" or "Procurar".
    QStringList l{primeiro};
    // Starts at 1 so that the number in a name equals its position in the list: entry 5 is
    // "balModelo05". The number is padded to two digits, giving 01 to 09 and then 10; two is a
    // minimum width, so 100 would simply take three. With a total of 1 or less the loop doesn't
    // run and the list holds the first name alone.
    for (int i = 1; i < total; ++i)
        l << prefixo + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    // For a total of 1 or more the size is exactly total. A total of 3 gives the first name, then
    // the prefix with 01, then the prefix with 02.
    return l;
}

} // namespace

// A row gives page, group within the page, control name, kind, label and choices separated by "|".
// Look a control up by name, never by label: "Alertar Pedidos" labels both CKALERTAIFOOD and
// CKALERTAWABIZ. Names are in mixed case, so they need upper-casing before they are compared with
// a key. The word "Geral" is both a page and a group of the "NFE / NFCe" page, so page and group
// must be read together.
const QVector<ControleConfiguracao> &ControlesConfiguracao()
{
    // Filled on the first call and kept until the program ends. The array has no written size and
    // std::end follows it, so adding a row needs no count to be updated. An empty choices column
    // on a combo or group, as for cbNFCECryptLib or cxModoImpTermica, means the row brings no
    // items and they have to come from elsewhere.
    static const QVector<ControleConfiguracao> v(std::begin(tabela), std::end(tabela));
    // Callers share this one vector. References to its rows stay valid for the rest of the run,
    // because it is const and nothing can add to it or move its contents.
    return v;
}

// True when a combo's value is its position, false when it is the chosen text. The answer is
// needed both when storing and when loading: "2" read as a position selects the third item, while
// read as a text it looks for an item called "2". A false answer doesn't prove that the key holds
// text, since CBBALANCAMODELO is an integer key in the catalogue and isn't listed here.
bool ComboPorIndice(const QString &nome)
{
    // These 17 names are the same 17 controls that the table marks ComboIndice, and the catalogue
    // gives each of them an integer kind. A new index combo has to be added in all three places,
    // or one side would treat as text what another treats as a number. Entries must be in upper
    // case, because the comparison is exact and only the argument gets converted.
    static const QStringList lista{
        QStringLiteral("CBSATREDESEG"),    QStringLiteral("CBSATREDEPROXY"),  QStringLiteral("CBNFCETIPOEMISSAOSSLLIB"),
        QStringLiteral("CBNFCEMODELODF"),  QStringLiteral("CBNFCETIPODANFE"), QStringLiteral("CBNFETIPODANFE"),
        QStringLiteral("CBNFCEVERSAODF"),  QStringLiteral("CBNFCEVERSAOQR"),  QStringLiteral("CBNFCECRYPTLIB"),
        QStringLiteral("CBSSLTYPE"),       QStringLiteral("CBNFCEHTTPLIB"),   QStringLiteral("CBNFCEXMLSIGNLIB"),
        QStringLiteral("CBECFMODELO"),     QStringLiteral("CBECFPARITY"),     QStringLiteral("CBECFSTOPBITS"),
        QStringLiteral("CBECFHANDSHAKING"), QStringLiteral("CBXGP")};
    // Upper-casing the argument lets callers pass either the control name or the key:
    // "cbSATRedeSeg" becomes "CBSATREDESEG" and is found, while "cbBaudIDChamada" becomes
    // "CBBAUDIDCHAMADA" and isn't. An empty name gives false.
    return lista.contains(nome.toUpper());
}

// The QButtonGroup draws nothing; it keeps the ids and the rule that one button at most is
// checked, while the group box shows the buttons. Being a child of the box, it is destroyed with
// it. It is created in the initialiser list because everything in the body, setItens included,
// relies on it.
TRadioGrupo::TRadioGrupo(const QString &titulo, const QStringList &itens, QWidget *parent)
    : QGroupBox(titulo, parent), m_grupo(new QButtonGroup(this))
{
    // Must come before setItens, which adds its buttons through layout(); without an installed
    // layout that call would return null. Passing this installs the layout and gives the box
    // ownership, so no pointer is kept.
    new QVBoxLayout(this);
    // Checking one button then unchecks the previous one. setItemIndex suspends this rule for a
    // moment when it has to clear the selection.
    m_grupo->setExclusive(true);
    // The new buttons start unchecked, so a fresh group reports -1 until the user or setItemIndex
    // picks an item. Filling before the connection below loses nothing, since adding unchecked
    // buttons toggles none.
    setItens(itens);
    // Listens to toggles rather than clicks, so a change made in code through setItemIndex is
    // announced just like one made by the user. A screen that loads stored values will therefore
    // receive the signal while it loads.
    connect(m_grupo, &QButtonGroup::idToggled, this, [this](int id, bool marcado) {
        // Moving from item 0 to item 2 toggles two buttons, 0 off and 2 on. Passing on just the
        // checked one turns that into a single itemIndexChanged(2). The price is that clearing the
        // selection goes unheard here, which is why setItemIndex announces that case itself.
        if (marcado)
            Q_EMIT itemIndexChanged(id);
    });
}

// Replaces all the items, not just their texts. The earlier selection is lost, the index becomes
// -1 and no signal is emitted for it, so a caller that wants to keep the choice reads itemIndex()
// first and sets it again afterwards.
void TRadioGrupo::setItens(const QStringList &itens)
{
    // buttons() returns a list of its own, so taking buttons out of the group inside the loop
    // doesn't disturb the iteration.
    for (QAbstractButton *b : m_grupo->buttons()) {
        // Leaves the group before it is destroyed, so the group no longer counts it or reports it
        // as checked, and its id is free for the new button that will take the same position.
        m_grupo->removeButton(b);
        // Destroying the widget also removes it from the box and its layout. The deletion is
        // immediate, so setItens must not be called from a slot that runs directly on
        // itemIndexChanged: the button that caused the signal would be destroyed while it is still
        // emitting.
        delete b;
    }
    // An empty list ends here with a box that has a title and no buttons; count() is then 0 and
    // itemIndex() is -1. Equal texts are accepted, because items are told apart by position.
    for (int i = 0; i < itens.size(); ++i) {
        // The box is the parent and so the owner; the button group doesn't delete its buttons. Qt
        // reads a single "&" in the text as a shortcut mark, so an item that should show one needs
        // it doubled.
        auto *b = new QRadioButton(itens[i], this);
        // The explicit id is what makes ids and item positions the same thing. Without it
        // QButtonGroup hands out negative ids of its own, and itemIndex(), setItemIndex() and the
        // emitted value would no longer refer to positions.
        m_grupo->addButton(b, i);
        // Buttons are added from top to bottom in the order of the list, so what the user sees as
        // the third item has index 2.
        layout()->addWidget(b);
    }
}

// Taken from the group rather than from a stored number, so it can't fall out of step with
// setItens. Valid indexes run from 0 to count() - 1.
int TRadioGrupo::count() const { return m_grupo->buttons().size(); }

// checkedId() is -1 when nothing is checked. That can't be mistaken for an item, as setItens gives
// out ids from 0 upwards. Check for -1 before using the result as an index into a list of names.
int TRadioGrupo::itemIndex() const { return m_grupo->checkedId(); }

// Accepts any number. One that matches a button selects it; anything else, -1 or a stored 5 in a
// group of three, clears the selection instead of failing. A position saved when the list was
// longer therefore shows as no choice. The items must be in place first, because with an empty
// group any index ends up as no selection.
void TRadioGrupo::setItemIndex(int indice)
{
    // Looks the button up by id, which equals the position, and yields null when there is none.
    if (QAbstractButton *b = m_grupo->button(indice)) {
        // The exclusive group unchecks the previous button and the connection made in the
        // constructor emits the new index. If this button is already checked nothing toggles, so
        // setting the same index again emits no signal.
        b->setChecked(true);
        // Ends here so that the clearing below doesn't undo the selection just made.
        return;
    }
    // With nothing checked there is nothing to clear and nothing to announce, so calling this with
    // -1 twice in a row emits at most one signal.
    if (QAbstractButton *b = m_grupo->checkedButton()) {
        // Qt ignores an attempt to uncheck the checked button of an exclusive group. The rule has
        // to be lifted for this one step, or the old item would stay selected.
        m_grupo->setExclusive(false);
        // This toggle reaches the connection made in the constructor with marcado false and is
        // dropped there, so no index has gone out yet.
        b->setChecked(false);
        // Restored before the signal is emitted, so a slot that selects another item straight away
        // already works under the normal rule. Left off, the user could check several buttons at
        // once.
        m_grupo->setExclusive(true);
        // The value is -1 whatever index was asked for: setItemIndex(9) on three items with one
        // checked announces -1, not 9. Without this line listeners would go on believing that the
        // old item is selected.
        Q_EMIT itemIndexChanged(-1);
    }
}

// The name lists from here on are meant to be read by position. New names belong at the end;
// inserting one in the middle would shift the meaning of any position already stored.
QStringList NomesSSLLib()
{
    // Positions run from 0, "libNone", to 5, "libCustom". The catalogue's default for
    // CBNFCETIPOEMISSAOSSLLIB is 1, which is "libOpenSSL" in this list.
    return {QStringLiteral("libNone"), QStringLiteral("libOpenSSL"), QStringLiteral("libCapicom"),
            QStringLiteral("libCapicomNativeSoap"), QStringLiteral("libWinCrypt"), QStringLiteral("libCustom")};
}
// Not interchangeable with NomesSSLLib although the names look alike: WinCrypt is at position 3
// here and at 4 there, so an index taken from one list must not be used in the other.
QStringList NomesSSLCryptLib()
{
    // Four entries, 0 to 3. The catalogue's default of 1 for CBNFCECRYPTLIB corresponds to
    // "cryOpenSSL".
    return {QStringLiteral("cryNone"), QStringLiteral("cryOpenSSL"), QStringLiteral("cryCapicom"), QStringLiteral("cryWinCrypt")};
}
// OpenSSL is at position 3 in this list, against 1 in NomesSSLLib and NomesSSLCryptLib. This
// explains why the default of CBNFCEHTTPLIB is 3 while the neighbouring library keys have 1.
QStringList NomesSSLHttpLib()
{
    // Position 4, "httpIndy", is the last; a stored 5 has no name here, so check the range before
    // indexing.
    return {QStringLiteral("httpNone"), QStringLiteral("httpWinINet"), QStringLiteral("httpWinHttp"),
            QStringLiteral("httpOpenSSL"), QStringLiteral("httpIndy")};
}
// OpenSSL has no entry in this list at all. Position 1, the catalogue's default for
// CBNFCEXMLSIGNLIB, is "xsXmlSec".
QStringList NomesSSLXmlSignLib()
{
    // "xsMsXml" and "xsMsXmlCapicom" are separate entries at 2 and 3, and "xsLibXml2" closes the
    // list at 4.
    return {QStringLiteral("xsNone"), QStringLiteral("xsXmlSec"), QStringLiteral("xsMsXml"), QStringLiteral("xsMsXmlCapicom"),
            QStringLiteral("xsLibXml2")};
}
// A position is not a protocol version and can't be compared as one. "LT_all" comes first at 0 and
// "LT_SSHv2" last at 7, after the TLS entries, so a test such as "greater than 5 means a newer
// TLS" would also accept SSH.
QStringList NomesSSLType()
{
    // The TLS entries take positions 3 to 6: "LT_TLSv1_2" is 5 and "LT_TLSv1_3" is 6.
    return {QStringLiteral("LT_all"),    QStringLiteral("LT_SSLv2"),   QStringLiteral("LT_SSLv3"),   QStringLiteral("LT_TLSv1"),
            QStringLiteral("LT_TLSv1_1"), QStringLiteral("LT_TLSv1_2"), QStringLiteral("LT_TLSv1_3"), QStringLiteral("LT_SSHv2")};
}
// The position is not the emission code that the NF-e layout puts in the document, which starts at
// 1: "teNormal" is at 0 and has code 1, "teOffLine" is at 8 and has code 9. Convert before writing
// one where the other is expected.
QStringList NomesTipoEmissao()
{
    // Nine entries, 0 to 8. The middle of the list holds the contingency variants, so "not 0"
    // covers all the forms other than normal emission.
    return {QStringLiteral("teNormal"), QStringLiteral("teContingencia"), QStringLiteral("teSCAN"),
            QStringLiteral("teDPEC"),   QStringLiteral("teFSDA"),         QStringLiteral("teSVCAN"),
            QStringLiteral("teSVCRS"),  QStringLiteral("teSVCSP"),        QStringLiteral("teOffLine")};
}
// Here, in contrast to the emission list, the position does equal the print-format code of the
// NF-e layout: "tiRetrato" is 1, "tiPaisagem" 2 and "tiNFCe" 4. No conversion is needed, and the
// order has to stay as it is for that to hold.
QStringList NomesTipoImpressao()
{
    // Position 0, "tiSemGeracao", means that no printed form is produced, so a default of 0 is a
    // meaningful choice here and not an unset value.
    return {QStringLiteral("tiSemGeracao"),   QStringLiteral("tiRetrato"), QStringLiteral("tiPaisagem"),
            QStringLiteral("tiSimplificado"), QStringLiteral("tiNFCe"),    QStringLiteral("tiMsgEletronica")};
}
// The 37 includes "balNenhum", so the models run from "balModelo01" at position 1 to "balModelo36"
// at position 36. Raising the total appends names at the end and leaves the existing positions
// alone.
QStringList NomesModelosBalanca() { return numerados(QStringLiteral("balNenhum"), QStringLiteral("balModelo"), 37); }
// Eighteen entries: "Procurar" at 0, then "ecfModelo01" to "ecfModelo17". Position 0 is the
// catalogue's default for CBECFMODELO, so that default names no particular model.
QStringList NomesModelosECF() { return numerados(QStringLiteral("Procurar"), QStringLiteral("ecfModelo"), 18); }
// Reuses the platform's list so that names and positions stay the same as in the TEF client, and
// changes just the wording of the first one.
QStringList NomesTiposTEF()
{
    // Held in a local variable, so the replacement below affects the list this function returns
    // and nothing else.
    QStringList nomes = platform::NomesTiposTEF();
    // Replaces the text at position 0 and keeps the length, so the positions of the other types
    // don't move. It needs a list with at least one entry, because indexing an empty QStringList
    // is undefined.
    nomes[0] = QStringLiteral("Todos");
    // Callers get a fresh list on each call and may change it freely. A name found at position 0
    // here differs from the platform's own, so match types by position and not by text.
    return nomes;
}

} // namespace settings_print
