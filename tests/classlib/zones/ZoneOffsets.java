import java.util.Date;
import java.util.TimeZone;

/**
 * Every zone's raw offset, daylight saving and use, and its offsets and daylight flags at a table
 * of instants: the 1st and 16th of each month at 00:00 and 12:00 UTC from 1899 to 2040, then the
 * 1st of January, April, July and October to 2100 (the yearly rules). Each zone's line lists the
 * table indexes where the answer changes: "index=offset" in minutes, "d" for daylight time.
 */
public class ZoneOffsets {
  public static void main(String[] args) {
    long[] table = new long[(2041 - 1899) * 48 + (2101 - 2041) * 4];
    int n = 0;
    for (int y = 1899; y <= 2040; y++) {
      for (int m = 0; m < 12; m++) {
        for (int day : new int[] {1, 16}) {
          long midnight = Date.UTC(y - 1900, m, day, 0, 0, 0);
          table[n++] = midnight;
          table[n++] = midnight + 43200000L;
        }
      }
    }
    for (int y = 2041; y <= 2100; y++) {
      for (int m = 0; m < 12; m += 3) {
        table[n++] = Date.UTC(y - 1900, m, 1, 0, 0, 0);
      }
    }
    String[] ids = TimeZone.getAvailableIDs();
    java.util.Arrays.sort(ids);
    StringBuilder sb = new StringBuilder();
    for (String id : ids) {
      TimeZone z = TimeZone.getTimeZone(id);
      sb.setLength(0);
      sb.append(id).append(' ').append(z.getRawOffset()).append(' ').append(z.getDSTSavings())
          .append(' ').append(z.useDaylightTime()).append(' ')
          .append(z.getDisplayName(false, TimeZone.SHORT)).append(' ')
          .append(z.getDisplayName(true, TimeZone.SHORT)).append(" |");
      String last = null;
      for (int i = 0; i < n; i++) {
        String v = (z.getOffset(table[i]) / 60000)
            + (z.inDaylightTime(new Date(table[i])) ? "d" : "");
        if (!v.equals(last)) {
          sb.append(' ').append(i).append('=').append(v);
          last = v;
        }
      }
      System.out.println(sb);
    }
  }
}
