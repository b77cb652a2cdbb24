-- 2.24: justifications, user rights, TEF data of payments
CREATE TABLE justificativa (
    id_justificativa serial NOT NULL,
    id_empresa integer NOT NULL,
    id_situacao integer NOT NULL DEFAULT 4,
    descricao varchar(200) NOT NULL,
    CONSTRAINT pk_justificativa PRIMARY KEY (id_justificativa)
);

ALTER TABLE nota_entrada_item ADD COLUMN margem double precision;
ALTER TABLE nota_entrada_item ADD COLUMN valor_venda double precision;

ALTER TABLE clientes ADD COLUMN foto bytea;
ALTER TABLE clientes ALTER COLUMN cli_003 DROP NOT NULL;

ALTER TABLE usuarios ADD COLUMN b_permite_quantidade_mesa_comanda boolean NOT NULL DEFAULT false;
ALTER TABLE usuarios ADD COLUMN b_permite_desconto_item_mesa_comanda boolean NOT NULL DEFAULT false;
ALTER TABLE usuarios ADD COLUMN b_acesso_venda_cnoturna boolean NOT NULL DEFAULT false;

ALTER TABLE empresas ADD COLUMN campo_doc_cliente_cnoturna varchar(1) DEFAULT 'C';
ALTER TABLE empresas ADD COLUMN margem_preco_prazo numeric(10,2) NOT NULL DEFAULT 0;
ALTER TABLE empresas ADD COLUMN b_utiliza_margem_preco_prazo boolean NOT NULL DEFAULT false;

ALTER TABLE vendaitem ADD COLUMN justificativa_cancelamento varchar(200);

ALTER TABLE formapgto ADD COLUMN b_tef boolean NOT NULL DEFAULT false;

ALTER TABLE encerravendaitem ADD COLUMN tef_transacao varchar(255);
ALTER TABLE encerravendaitem ADD COLUMN tef_confirmacao varchar(255);
ALTER TABLE encerravendaitem ADD COLUMN tef_rede varchar(255);
ALTER TABLE encerravendaitem ADD COLUMN tef_campo_11 varchar(255);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.24.0.0', '2017-09-29', localtimestamp);
