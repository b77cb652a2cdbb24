-- 2.44: delivery-app credentials
ALTER TABLE empresas ADD COLUMN cliente_id_viviv varchar(50);
ALTER TABLE empresas ADD COLUMN cliente_secret_viviv varchar(50);
ALTER TABLE empresas ADD COLUMN username_viviv varchar(50);
ALTER TABLE empresas ADD COLUMN password_viviv varchar(50);
ALTER TABLE empresas ADD COLUMN utiliza_viviv boolean DEFAULT false;
ALTER TABLE venda ADD COLUMN vendas_pelo_viviv boolean DEFAULT false;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.44.0.0', '2018-11-10', localtimestamp);
