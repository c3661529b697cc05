#!/usr/bin/python3
"""Writes a synthetic run report (JSON Lines) of a station's day, for timing
and sizing the run page: as quarn writes it, one run_start, a variant record
per package (each naming its phone, with the steps of a flashing run), and a
run_end.

  page_report.py OUT [--packages N] [--phones N] [--seed N]

Each phone takes the next package as soon as it has ended one; packages take
40 to 80 s; about one in twenty fails, in a step of its own choosing.
"""

import argparse
import datetime
import json
import random
import uuid

STEPS = ["load_package", "read_mode", "flashing_and_settings", "spr",
         "power_cycle_or_mode_restore", "online_wait"]
# Each step's share of a package's time.
SHARES = [0.04, 0.01, 0.62, 0.13, 0.05, 0.15]


def iso(t):
    return t.isoformat(timespec="milliseconds")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--packages", type=int, default=2000)
    parser.add_argument("--phones", type=int, default=4)
    parser.add_argument("--seed", type=int, default=38)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    zone = datetime.timezone(datetime.timedelta(hours=1))
    start = datetime.datetime(2024, 3, 9, 6, 0, 0, tzinfo=zone)
    run_id = str(uuid.UUID(int=rng.getrandbits(128), version=4))
    head = {"report": 1, "run_id": run_id}
    connections = [f"BUS_NAME:USB DEVICE_INDEX:{n}" for n in range(1, args.phones + 1)]
    records = [dict(head, record="run_start", time=iso(start), mode="run", station="LINE-PC-07",
                    operator="op", program_version="1.0.0.8",
                    log_file="C:\\line\\quarn_00.log",
                    product_api={"path": "C:\\Trevik\\pa_root.dll"},
                    connection="; ".join(connections), abort_on_first_failure=False,
                    phones=[{"number": n + 1, "connection": c} for n, c in enumerate(connections)],
                    steps=[{"name": s} for s in STEPS[:2]] + [
                        {"name": "flashing_and_settings", "flashing": True, "settings": True,
                         "skip_mcu_image": False, "skip_memory_card_content": False,
                         "skip_product_check": False, "retry_count": 3,
                         "smart_card_pin_given": False},
                        {"name": "spr", "generation": True, "output_folder": "C:\\line\\spr\\",
                         "sw_version_in_name": False},
                        {"name": "power_cycle_or_mode_restore",
                         "power_down_between_variants": False, "power_down_time_ms": 2000},
                        {"name": "online_wait", "timeout_ms": 40000}],
                    variant_count=args.packages)]
    free = [start + datetime.timedelta(seconds=5 + n) for n in range(args.phones)]
    failed = 0
    end = start
    for position in range(1, args.packages + 1):
        phone = min(range(args.phones), key=lambda n: free[n])
        t = free[phone]
        total = rng.uniform(40, 80)
        fails_at = rng.randrange(len(STEPS)) if rng.random() < 0.05 else None
        steps = []
        for index, (name, share) in enumerate(zip(STEPS, SHARES)):
            ms = int(total * share * 1000)
            steps.append({"name": name, "start": iso(t), "duration_ms": ms,
                          "result": "failed" if index == fails_at else "done"})
            t += datetime.timedelta(milliseconds=ms)
            if index == fails_at:
                break
        duration = int((t - free[phone]).total_seconds() * 1000)
        name = f"KV31_{rng.choice(['EU', 'US', 'APAC', 'LATAM'])}_{position:04d}"
        record = dict(head, record="variant", time=iso(t),
                      package=f"C:\\Products\\KV-31\\2024-03\\{name}.vpl", position=position,
                      count=args.packages, result="failed" if fails_at is not None else "done",
                      product_type="RM-1234", product_id=f"0044{position:011d}",
                      steps=steps, flash_attempts=1, duration_ms=duration,
                      phone={"number": phone + 1, "connection": connections[phone],
                             "log_file": f"C:\\line\\quarn_0{phone + 1}.log"})
        if fails_at is not None:
            failed += 1
            record["failed_step"] = STEPS[fails_at]
            record["error_code"] = "0x80004005"
            record["error_text"] = "Flash broke (0x80004005)"
        else:
            record["spr_file"] = f"C:\\line\\spr\\RM1234_0044{position:011d}.spr"
        records.append(record)
        free[phone] = t + datetime.timedelta(seconds=rng.uniform(2, 6))
        end = max(end, t)
    end += datetime.timedelta(seconds=1)
    records.append(dict(head, record="run_end", time=iso(end), variant_count=args.packages,
                        succeeded=args.packages - failed, failed=failed, not_processed=0,
                        failure_rate=round(failed / args.packages * 100, 2),
                        failed_list_file="C:\\line\\quarn_ListOfFailedVariants_00.txt",
                        exit_code=0, duration_ms=int((end - start).total_seconds() * 1000)))
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        for record in records:
            f.write(json.dumps(record, ensure_ascii=False, separators=(",", ":")) + "\n")


if __name__ == "__main__":
    main()
