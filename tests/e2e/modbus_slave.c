/* A Modbus RTU slave for the end-to-end tests, on libmodbus: slave address
   1 on the device given, 20 holding registers (0x1000 + n), 16 coils
   (alternating), answering each request after the given turnaround in
   milliseconds. A request outside the tables gets libmodbus' exception 02. */
#include <errno.h>
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: modbus_slave DEVICE TURNAROUND_MS\n");
        return 2;
    }
    int turnaround = atoi(argv[2]);
    modbus_t *ctx = modbus_new_rtu(argv[1], 115200, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "modbus_slave: %s\n", modbus_strerror(errno));
        return 1;
    }
    modbus_mapping_t *map = modbus_mapping_new(16, 0, 20, 0);
    for (int i = 0; i < 20; ++i) map->tab_registers[i] = (uint16_t)(0x1000 + i);
    for (int i = 0; i < 16; ++i) map->tab_bits[i] = (uint8_t)(i % 2);
    printf("ready\n");
    fflush(stdout);
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        int rc = modbus_receive(ctx, query);
        if (rc > 0) {
            if (turnaround > 0) usleep((useconds_t)turnaround * 1000);
            modbus_reply(ctx, query, rc, map);
        } else if (rc < 0 && errno != EMBBADCRC && errno != EMBBADDATA && errno != ETIMEDOUT) {
            /* A request for another slave or a damaged one: go on. */
            if (errno == EBADF || errno == EIO) break;
        }
    }
    modbus_free(ctx);
    return 0;
}
