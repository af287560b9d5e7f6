package p;

// Arrays of primitive elements made and used by static methods of an
// interface (no constructor involved); negated floating-point elements.
public interface PrimArrays {
    static int sizes(int n) {
        char[] c = new char[n];
        int[] i = new int[n * 2];
        long[] l = new long[n + 1];
        boolean[] b = new boolean[3];
        c[n - 1] = 'x';
        i[0] = n;
        l[n] = 7;
        b[2] = true;
        return c.length + i.length + l.length + b.length + c[n - 1] + i[0] + (int) l[n]
                + (b[2] ? 1000 : 0);
    }

    static int squares(int n) {
        int[] a = new int[n];
        for (int k = 0; k < n; k++) {
            a[k] = k * k;
        }
        int s = 0;
        for (int v : a) {
            s += v;
        }
        return s;
    }

    static long bytesAndShorts(int n) {
        byte[] b = new byte[n];
        short[] s = new short[n];
        for (int k = 0; k < n; k++) {
            b[k] = (byte) (k * 37);
            s[k] = (short) (k * 4099);
        }
        long t = 0;
        for (int k = 0; k < n; k++) {
            t = t * 31 + b[k] + s[k];
        }
        return t;
    }

    static int doubles(int n) {
        double[] d = new double[n];
        float[] f = new float[n];
        for (int k = 0; k < n; k++) {
            d[k] = k / 2.0;
            f[k] = k * 1.5f;
        }
        double t = 0;
        for (int k = 0; k < n; k++) {
            t += d[k] + f[k];
        }
        return (int) (t * 4);
    }

    static long negated(int n) {
        double[] d = new double[n];
        float[] f = new float[n];
        for (int k = 0; k < n; k++) {
            d[k] = -(k + 0.25);
            f[k] = -(k * 0.5f);
        }
        double t = -d[n - 1];
        float u = -f[n - 1];
        double z = -0.0 - d[0];
        return (long) (-t * 1000) * 1000000 + (long) (u * 1000) * 1000 + (long) (z * 100)
                + (1 / -0.0 < 0 ? 7 : 0);
    }
}
