-- 2.64: digital menu and iFood integration, version ids, first audit layout (safe to run again)
CREATE OR REPLACE FUNCTION fn_string_opcionais(param_id_venda integer, param_id_item integer,
                                               param_id_empresa integer, exibe_valor boolean)
RETURNS text AS $$
DECLARE
    r record;
    resultado text := '';
BEGIN
    FOR r IN
        SELECT x.id, x.descricao, x.valor FROM (
            SELECT 0 AS id, 'Obs: ' || vi.ite_006 AS descricao, 0.00::numeric AS valor
              FROM vendaitem vi
             WHERE vi.ven_001 = param_id_venda
               AND vi.ite_001 = param_id_item
               AND vi.emp_001 = param_id_empresa
               AND vi.sit_001 NOT IN (0, 1, 2, 3)
               AND coalesce(vi.ite_006, '') <> ''
            UNION ALL
            SELECT o.id_opcional AS id, 'Opc: ' || coalesce(o.descricao, '') AS descricao, coalesce(o.valor, 0) AS valor
              FROM vendaitemopcional vo
              JOIN opcional o ON o.id_opcional = vo.id_opcional AND o.id_empresa = vo.id_empresa
             WHERE vo.id_venda = param_id_venda
               AND vo.id_vendaitem = param_id_item
               AND vo.id_empresa = param_id_empresa
        ) x
        ORDER BY x.id, x.descricao
    LOOP
        resultado := resultado || r.descricao;
        IF exibe_valor THEN
            resultado := resultado || '(' || to_char(r.valor, 'FM999990D00') || ')';
        END IF;
        resultado := resultado || chr(13) || chr(10);
    END LOOP;
    RETURN resultado;
END;
$$ LANGUAGE plpgsql;

CREATE SEQUENCE IF NOT EXISTS auditoria_id_seq;
CREATE SEQUENCE IF NOT EXISTS log_versao_id_seq;
ALTER TABLE log_versao ADD COLUMN IF NOT EXISTS id integer NOT NULL DEFAULT nextval('log_versao_id_seq');
ALTER SEQUENCE log_versao_id_seq OWNED BY log_versao.id;
DO $$
BEGIN
    BEGIN
        ALTER TABLE log_versao ADD CONSTRAINT log_versao_pkey PRIMARY KEY (id);
    EXCEPTION WHEN invalid_table_definition OR duplicate_object OR duplicate_table THEN
        RAISE NOTICE 'primary key of log_versao already exists.';
    END;
END;
$$;

DO $$
BEGIN
    BEGIN
        ALTER TABLE nota_saida ADD COLUMN id_venda integer;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column id_venda already exists in nota_saida.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN desconto_quantidade integer;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column desconto_quantidade already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN desconto_perc_valor double precision;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column desconto_perc_valor already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN desconto_tipo_perc_valor varchar(1);
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column desconto_tipo_perc_valor already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN b_cardapio_digital boolean NOT NULL DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column b_cardapio_digital already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN img_cardapio varchar(2000);
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column img_cardapio already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN mat_compra_unidade integer DEFAULT 0;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column mat_compra_unidade already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN mat_compra_qtde numeric(15,2) DEFAULT 1;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column mat_compra_qtde already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN id_ifood varchar(100);
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column id_ifood already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN disponivel_ifood boolean DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column disponivel_ifood already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN foto_cardapio bytea;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column foto_cardapio already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN descricao_ifood varchar(120);
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column descricao_ifood already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN vegetariano boolean DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column vegetariano already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN vegeno boolean DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column vegeno already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN gluten boolean DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column gluten already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN semacucar boolean DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column semacucar already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN zerolactose boolean DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column zerolactose already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN bebidaalcolica boolean DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column bebidaalcolica already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN produtonatural boolean DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column produtonatural already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN organico boolean DEFAULT false;
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column organico already exists in materiais.';
    END;
END;
$$;
DO $$
BEGIN
    BEGIN
        ALTER TABLE materiais ADD COLUMN servepessoas varchar(1) NOT NULL DEFAULT '1';
    EXCEPTION WHEN duplicate_column THEN
        RAISE NOTICE 'column servepessoas already exists in materiais.';
    END;
END;
$$;

CREATE TABLE IF NOT EXISTS pagamento_ifood (
    id_ifood varchar(100),
    name varchar(100),
    code varchar(100),
    valor numeric(10,4),
    prepaid boolean NOT NULL DEFAULT false,
    issuer varchar(100),
    valorpago numeric(10,4),
    troco numeric(10,4),
    tipo_pagto varchar(20)
);

CREATE TABLE IF NOT EXISTS pedidos_ifood (
    id_ifood varchar(300),
    cliente varchar(300),
    rua varchar(100),
    numero varchar(30),
    cep varchar(10),
    cidade varchar(100),
    referencia varchar(300),
    valor_produtos numeric(10,4),
    delivere numeric(10,4),
    total_pedido numeric(10,4),
    telefone varchar(100),
    status integer NOT NULL DEFAULT 0,
    id varchar(100),
    data timestamp,
    datadia date,
    dataentrega timestamp,
    observations varchar(200),
    orderid integer,
    customerdocumentnumber varchar(20),
    data_agendada date,
    hora_agendada time,
    indor_mesa varchar(30),
    info_extra varchar(200),
    valor_rec numeric(10,4),
    valor_troco numeric(10,4),
    tip_delivery character(1),
    tip_entrega character(1),
    valor_desc numeric(10,4),
    localizador integer,
    tipo_ped varchar(30)
);

CREATE TABLE IF NOT EXISTS pedidos_itens_ifood (
    iditem integer NOT NULL,
    descricao varchar(300),
    quantidade integer,
    valorunitario numeric(10,4),
    total numeric(10,4),
    desconto numeric(10,4),
    adicional numeric(10,4),
    id_ifood varchar(100),
    observations varchar(200),
    idproduto integer NOT NULL
);

CREATE TABLE IF NOT EXISTS pedidos_subitens_ifood (
    iditem integer NOT NULL,
    descricao varchar(300),
    quantidade integer,
    valorunitario numeric(10,4),
    total numeric(10,4),
    desconto numeric(10,4),
    adicional numeric(10,4),
    id_ifood varchar(100)
);

CREATE TABLE IF NOT EXISTS ifood_grupo (
    codigo serial NOT NULL,
    groupid varchar(100) NOT NULL,
    descricao_grupo varchar(100) NOT NULL
);

CREATE TABLE IF NOT EXISTS ifood_grupo_produto (
    codigo serial NOT NULL,
    ifood_grupo varchar(100) NOT NULL,
    idfood_produto varchar(100) NOT NULL,
    nome_produto varchar(100) NOT NULL,
    descricao_produto varchar(100),
    codigo_externo varchar(50),
    codigo_original varchar(50),
    produto_disponivel boolean,
    valor_complemento double precision,
    valor double precision,
    sequencial integer
);

CREATE TABLE IF NOT EXISTS ifood_produto_complemento (
    codigo serial NOT NULL,
    ifood_grupo varchar(100) NOT NULL,
    ifood_produto varchar(100) NOT NULL,
    minimo integer NOT NULL,
    maximo integer NOT NULL,
    sequencial integer
);

CREATE TABLE IF NOT EXISTS ifood_config (
    authorizationcode varchar(20),
    authorizationcodeverifier varchar(1500),
    cdconfig integer NOT NULL,
    dataaberturafechamento timestamp,
    dataexpiracao timestamp,
    idfechamentoloja varchar(60),
    motivofechamento varchar(255),
    refreshtoken varchar(1500),
    token varchar(1500)
);

CREATE TABLE IF NOT EXISTS ifood_cupom (
    codigo integer NOT NULL,
    seq integer NOT NULL,
    target_desc varchar(30),
    valor_desc numeric(15,2),
    valor_ifood numeric(15,2),
    valor_merchant numeric(15,2),
    target_id_item varchar(60),
    resp_cupom varchar(30)
);

CREATE TABLE IF NOT EXISTS ifood_ped_evento (
    codigo integer NOT NULL,
    correlation_id varchar(80),
    status_code varchar(40),
    data_ifood timestamp,
    data_ped date,
    hora_ped time,
    id varchar(80),
    ref_pedido varchar(10),
    tip_entrega varchar(20),
    observations varchar(200),
    ordenacao integer
);

CREATE TABLE IF NOT EXISTS ifood_ped_status (
    codigo varchar(40) NOT NULL,
    nome varchar(40),
    desc_evento varchar(100)
);

CREATE TABLE IF NOT EXISTS ifood_pedidos (
    canceladopor varchar(3),
    cdcliente integer,
    cdintegracao integer,
    cdloja_gconnect integer,
    cdpagamento integer,
    cdpedido integer,
    cdpedidogcom integer,
    changefor numeric(15,4),
    createdat varchar(120),
    datapedido timestamp,
    dataaceite timestamp,
    deliveryfee numeric(15,4),
    deliverydatetime timestamp,
    deliverydatetimestart timestamp,
    deliverydatetimeend timestamp,
    id varchar(120),
    isagendado varchar(1),
    status varchar(3),
    statuspedido varchar(3),
    mode varchar(20),
    nomeloja varchar(60),
    obs varchar(255),
    reference varchar(120),
    responsaveldesconto varchar(60),
    seqdelivery integer,
    shortreference varchar(20),
    statusaceite varchar(1),
    statuscancelar varchar(1),
    statusentrega varchar(1),
    statuspedidointegrado varchar(1),
    subtotal numeric(15,4),
    tableindoor varchar(20),
    taxaadicional numeric(15,4),
    tipoentrega integer,
    totalprice numeric(15,4),
    valordesconto numeric(15,4)
);

CREATE TABLE IF NOT EXISTS ifood_polling (
    codigo integer NOT NULL,
    id character(40),
    code character(20),
    createdat character(30),
    dt_hr_sis timestamp,
    integrado varchar(1),
    orderid character(40),
    statusackenviado varchar(1),
    statuspedidoaceito varchar(1),
    statuspedidocancelado varchar(1),
    statuspedidoconfirmado varchar(1),
    statuspedidoretirado varchar(1)
);

-- First audit layout (its id sequence is named auditoria_id_seq1, the name auditoria_id_seq being taken).
CREATE TABLE IF NOT EXISTS auditoria (
    data date,
    hora time with time zone,
    usuario integer,
    operacao integer,
    descricao varchar(500),
    tabela varchar(150),
    empresa integer,
    id serial NOT NULL,
    CONSTRAINT auditoria_pkey PRIMARY KEY (id)
);

-- Current state of each iFood order: its latest event.
CREATE OR REPLACE VIEW vw_ifood_events AS
SELECT c.correlation_id,
       l.status_code,
       l.data_ifood::date AS data_ifood,
       l.data_ifood::time AS hora_ifood,
       h.id,
       h.ref_pedido,
       c.ordenacao
  FROM (SELECT correlation_id, max(ordenacao) AS ordenacao
          FROM ifood_ped_evento
         GROUP BY correlation_id) c
  LEFT JOIN LATERAL (SELECT e.status_code, e.data_ifood
                       FROM ifood_ped_evento e
                      WHERE e.correlation_id IS NOT DISTINCT FROM c.correlation_id
                      ORDER BY e.data_ifood DESC NULLS LAST, e.codigo DESC
                      LIMIT 1) l ON true
  LEFT JOIN LATERAL (SELECT e.id, e.ref_pedido
                       FROM ifood_ped_evento e
                      WHERE e.correlation_id IS NOT DISTINCT FROM c.correlation_id
                      ORDER BY e.id DESC NULLS LAST
                      LIMIT 1) h ON true
 ORDER BY c.ordenacao;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.64.0.0', '2023-03-10', localtimestamp);
