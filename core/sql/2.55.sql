-- 2.55: second delivery app
ALTER TABLE empresas ADD COLUMN username_hot varchar(150);
ALTER TABLE empresas ADD COLUMN password_hot varchar(150);
ALTER TABLE empresas ADD COLUMN empresa_id_hot integer;
ALTER TABLE empresas ADD COLUMN utiliza_hot boolean DEFAULT false;
ALTER TABLE venda ADD COLUMN venda_pelo_hot boolean DEFAULT false;
ALTER TABLE venda ADD COLUMN correlation_id_hot integer;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.55.0.0', '2020-06-15', localtimestamp);
