// Stand-ins for the data folders, streams and formatted input until they are built.
#include "core/files/files.h"
#include "core/util/udp.h"

const char *fs_data_dir(int) { return nullptr; }
const char *fs_home_folder(void) { return nullptr; }
char *path_join(const char *, const char *) { return nullptr; }
int fs_build_table(void) { return 0; }
const char *const *fs_list_files(void) {
  static const char *const none[1] = {nullptr};
  return none;
}
int fs_rename(const char *, const char *) { return 0; }
void fs_open_home_folder(void) {}
int fs_find_data(void) { return 0; }
int fs_find_data_expect(const char *) { return 0; }
int fs_data_digest(const char *, uint8_t *) { return 0; }
Stream *fs_open(const char *, const char *) { return nullptr; }
void fs_close(Stream *) {}
int fs_open_in(Stream *, const char *, const char *) { return 0; }
int fs_open_path(Stream *, const char *, const char *) { return 0; }
int fs_open_memory(Stream *, const void *, int32_t) { return 0; }
int fs_close_in(Stream *) { return 0; }
int fs_getc(Stream *) { return -1; }
int fs_peek(Stream *) { return -1; }
char *fs_gets(Stream *, char *, int) { return nullptr; }
int fs_read(Stream *, void *, int) { return 0; }
int fs_seek(Stream *, int32_t) { return 0; }
int fs_damaged(const Stream *) { return 0; }
int fs_putc(Stream *, int) { return 0; }
int fs_puts(Stream *, const char *) { return -1; }
int fs_write(Stream *, const void *, int) { return 0; }
int fs_printf(Stream *, const char *, ...) { return -1; }
int fs_flush(Stream *) { return -1; }
int fs_scanf(Stream *, const char *, ...) { return -1; }
int fs_vscanf(Stream *, const char *, va_list) { return -1; }
int fs_sscanf(const char *, const char *, ...) { return -1; }
int fs_scan_int(Stream *, va_list *, int, int, int) { return -1; }
int fs_read_int(Stream *) { return -2147483647 - 1; }
int fs_skip_comments(Stream *) { return 0; }

const char *udp_error = nullptr;
int udp_resolve(UdpAddress *, const char *, int) { return 0; }
int udp_open(void) { return -1; }
int udp_send(int, const void *, int, const UdpAddress *) { return -1; }
int udp_recv(int, void *, int, UdpAddress *) { return -1; }
int udp_address_equal(const UdpAddress *, const UdpAddress *) { return 0; }
void udp_close(int) {}
void udp_cleanup(void) {}
const char *udp_error_name(int) { return "Programmer too lazy error"; }
