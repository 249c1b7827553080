-- Gives the tables that hold one row per machine the unique key on that machine
-- column: the stations write each of those rows with one statement that inserts it or
-- updates it, which needs the key. Without it a station still keeps one row per
-- machine (an update, then an insert when no row is there) and says on its link line
-- that this script is to be run. Run it once, as an account that may alter tables;
-- running it again changes nothing:
--   mariadb PLANT_SCHEMA < db/upgrade/0004-row-keys.sql
-- Where two rows already share a machine it lists them and stops before adding any
-- key: keep the right row of each machine, delete the others, and run it again.
SET NAMES utf8mb4;

DELIMITER //
BEGIN NOT ATOMIC
  DECLARE has_qc_prod, has_action_det, has_avgwgt BOOLEAN;
  SET has_qc_prod = EXISTS (SELECT 1 FROM information_schema.TABLES
                            WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'qc_prod');
  SET has_action_det = EXISTS (SELECT 1 FROM information_schema.TABLES
                               WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'action_det');
  SET has_avgwgt = EXISTS (SELECT 1 FROM information_schema.TABLES
                           WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'avgwgt');

  CREATE TEMPORARY TABLE vorn_shared_machines (
    `table_name` VARCHAR(64) NOT NULL, `column_name` VARCHAR(64) NOT NULL,
    `machine` BIGINT NULL, `rows` BIGINT NOT NULL);
  IF has_qc_prod THEN
    INSERT INTO vorn_shared_machines SELECT 'qc_prod', 'machine_no', machine_no, COUNT(*)
      FROM qc_prod GROUP BY machine_no HAVING COUNT(*) > 1;
  END IF;
  IF has_action_det THEN
    INSERT INTO vorn_shared_machines SELECT 'action_det', 'machine', machine, COUNT(*)
      FROM action_det GROUP BY machine HAVING COUNT(*) > 1;
  END IF;
  IF has_avgwgt THEN
    INSERT INTO vorn_shared_machines SELECT 'avgwgt', 'mach_no', mach_no, COUNT(*)
      FROM avgwgt GROUP BY mach_no HAVING COUNT(*) > 1;
  END IF;
  IF EXISTS (SELECT 1 FROM vorn_shared_machines) THEN
    SELECT `table_name`, `column_name`, `machine`, `rows` FROM vorn_shared_machines
      ORDER BY `table_name`, `machine`;
    DROP TEMPORARY TABLE vorn_shared_machines;
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT =
      'Rows share a machine (listed above): keep one row of each machine, delete the others, run this again. No key was added.';
  END IF;
  DROP TEMPORARY TABLE vorn_shared_machines;

  -- A unique key on exactly that column, under whatever name a plant gave it, will do.
  IF has_qc_prod AND NOT EXISTS (
      SELECT 1 FROM information_schema.STATISTICS
      WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'qc_prod' AND NON_UNIQUE = 0
      GROUP BY INDEX_NAME HAVING GROUP_CONCAT(COLUMN_NAME) = 'machine_no') THEN
    ALTER TABLE qc_prod ADD UNIQUE KEY qc_prod_machine (machine_no);
  END IF;
  IF has_action_det AND NOT EXISTS (
      SELECT 1 FROM information_schema.STATISTICS
      WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'action_det' AND NON_UNIQUE = 0
      GROUP BY INDEX_NAME HAVING GROUP_CONCAT(COLUMN_NAME) = 'machine') THEN
    ALTER TABLE action_det ADD UNIQUE KEY action_det_machine (machine);
  END IF;
  IF has_avgwgt AND NOT EXISTS (
      SELECT 1 FROM information_schema.STATISTICS
      WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'avgwgt' AND NON_UNIQUE = 0
      GROUP BY INDEX_NAME HAVING GROUP_CONCAT(COLUMN_NAME) = 'mach_no') THEN
    ALTER TABLE avgwgt ADD UNIQUE KEY avgwgt_machine (mach_no);
  END IF;
END //
DELIMITER ;
