-- Adds the run summaries (net content and capability per run). Run it once before the
-- first station of this version starts; running it again changes nothing:
--   mariadb PLANT_SCHEMA < db/upgrade/0003-run-summary.sql
-- Without it the summaries wait in each station's record queue, set aside with the
-- server's reason.
SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS `vorn_run_summary` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `mach_no` INT NOT NULL DEFAULT 0,
  `prod_code` INT NOT NULL DEFAULT 0,
  `op_init` VARCHAR(10) NOT NULL DEFAULT '',
  `started` DATETIME NULL,
  `ended` DATETIME NULL,
  `qn` DOUBLE NOT NULL DEFAULT 0,
  `tne` DOUBLE NOT NULL DEFAULT 0,
  `t1` DOUBLE NOT NULL DEFAULT 0,
  `t2` DOUBLE NOT NULL DEFAULT 0,
  `bags` INT NOT NULL DEFAULT 0,
  `mean` DOUBLE NOT NULL DEFAULT 0,
  `std_dev` DOUBLE NOT NULL DEFAULT 0,
  `below_t1` INT NOT NULL DEFAULT 0,
  `below_t2` INT NOT NULL DEFAULT 0,
  `verdict` VARCHAR(30) NOT NULL DEFAULT '',
  `lsl` DOUBLE NOT NULL DEFAULT 0,
  `usl` DOUBLE NOT NULL DEFAULT 0,
  `l_bags` INT NOT NULL DEFAULT 0,
  `l_mean` DOUBLE NOT NULL DEFAULT 0,
  `l_std_dev` DOUBLE NOT NULL DEFAULT 0,
  `l_cp` DOUBLE NOT NULL DEFAULT 0,
  `l_cpk` DOUBLE NOT NULL DEFAULT 0,
  `r_bags` INT NOT NULL DEFAULT 0,
  `r_mean` DOUBLE NOT NULL DEFAULT 0,
  `r_std_dev` DOUBLE NOT NULL DEFAULT 0,
  `r_cp` DOUBLE NOT NULL DEFAULT 0,
  `r_cpk` DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `vorn_run_summary_by_product` (`prod_code`, `started`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
