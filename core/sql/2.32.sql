-- 2.32: bank movements, card fees, iFood credentials
CREATE TABLE tipo_movimento (
    id_movimento serial NOT NULL,
    id_empresa integer NOT NULL,
    tipo varchar(100),
    data_emissao date,
    valor numeric(10,2) NOT NULL DEFAULT 0,
    documento varchar(100),
    observacao varchar(150),
    compensado boolean NOT NULL DEFAULT false,
    id_situacao integer NOT NULL,
    id_usuario_lancamento integer,
    id_usuario_baixa integer
);

ALTER TABLE contacorrente ADD COLUMN titular varchar(50);

ALTER TABLE formapgto ADD COLUMN taxa_cartao numeric(15,2);
ALTER TABLE formapgto ADD COLUMN prazo_cartao integer;
ALTER TABLE formapgto ADD COLUMN utiliza_controle_cartao boolean NOT NULL DEFAULT false;
ALTER TABLE formapgto ADD COLUMN id_contacorrente integer;
ALTER TABLE formapgto ADD CONSTRAINT fk_formapgto_contacorrente
    FOREIGN KEY (id_contacorrente, emp_001) REFERENCES contacorrente (id_contacorrente, id_empresa);

ALTER TABLE empresas ADD COLUMN cliente_id_ifood varchar(50);
ALTER TABLE empresas ADD COLUMN cliente_secret_ifood varchar(50);
ALTER TABLE empresas ADD COLUMN username_ifood varchar(50);
ALTER TABLE empresas ADD COLUMN password_ifood varchar(50);
ALTER TABLE empresas ADD COLUMN utiliza_ifood boolean NOT NULL DEFAULT false;

ALTER TABLE venda ADD COLUMN vendas_pelo_ifood boolean NOT NULL DEFAULT false;
ALTER TABLE venda ADD COLUMN correlation_id_ifood varchar(20);

ALTER TABLE encerravendaitem ADD COLUMN compensado integer NOT NULL DEFAULT 1;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.32.0.0', '2018-02-26', localtimestamp);
