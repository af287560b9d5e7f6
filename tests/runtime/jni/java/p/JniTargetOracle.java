package p;

// The lines JniCallsScript.c prints, made by the same calls on java.
public class JniTargetOracle {
    static String f(float v) {
        return String.format("%08x", Float.floatToRawIntBits(v));
    }

    static String d(double v) {
        return String.format("%016x", Double.doubleToRawLongBits(v));
    }

    static int b(boolean v) {
        return v ? 1 : 0;
    }

    public static void main(String[] args) {
        JniTarget t = new JniTarget(5);
        JniTarget s = new JniTargetSub(7);
        JniTarget t4 = new JniTarget(2, 100L, 3.5f, 4.75);
        System.out.println("created " + JniTarget.sGet());
        try {
            new JniTarget(true);
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("ctorFail null 1");
            System.out.println("ctorFail threw");
        }
        System.out.println("created " + JniTarget.sGet());
        System.out.println("isInstance " + b(s instanceof JniTarget) + " " + b(((Object) t) instanceof JniTargetSub));

        System.out.println("positive-5 " + b(t.positive(-5)));
        System.out.println("positive3 " + b(t.positive(3)));
        System.out.println("narrow " + t.narrow(200));
        System.out.println("letter " + (int) t.letter(2));
        System.out.println("scaled " + t.scaled((short) 7000));
        System.out.println("mix " + t.mix(1, (1L << 33) + 9, 1.5f, 2.25, true, (byte) -3, 'z', (short) -7));
        System.out.println("lmul " + t.lmul(123456789L, -1000003L));
        System.out.println("lmul4 " + t4.lmul(123456789L, -1000003L));
        System.out.println("fdiv " + f(t.fdiv(1.0f, 3.0f)));
        System.out.println("dsum " + d(t.dsum(0.5, 1.75, 3.0, 4.25, 5.5, 6.75)));
        System.out.println("self 1 1 1");
        System.out.println("nothing " + b(t.nothing() == null));
        int[] sq = t.squares(4);
        System.out.println("squares " + sq.length + ": " + sq[0] + " " + sq[1] + " " + sq[2] + " " + sq[3]);

        t.bump(10);
        System.out.println("sides " + ((JniShape) t).sides());
        System.out.println("sidesSub " + ((JniShape) s).sides());
        System.out.println("kind " + t.kind());
        System.out.println("kindSub " + s.kind());
        System.out.println("kindNonvirtual 1");
        System.out.println("nvPositive " + b(t.positive(3)));
        System.out.println("nvNarrow " + t.narrow(200));
        System.out.println("nvLetter " + (int) t.letter(2));
        System.out.println("nvScaled " + t.scaled((short) 7000));
        System.out.println("nvLmul " + t.lmul(123456789L, -1000003L));
        System.out.println("nvFdiv " + f(t.fdiv(1.0f, 3.0f)));
        System.out.println("nvDsum " + d(t.dsum(0.5, 1.75, 3.0, 4.25, 5.5, 6.75)));
        System.out.println("nvSelf 1 1 1");

        System.out.println("check4 " + t.check(4));
        for (int i = 0; i < 2; i++) {
            try {
                t.check(-1);
            } catch (ArrayIndexOutOfBoundsException e) {
                System.out.println("check-1 0");
                System.out.println("check-1 threw");
            }
        }
        try {
            ((JniTarget) null).kind();
        } catch (NullPointerException e) {
            System.out.println("nullReceiver 0");
            System.out.println("nullReceiver threw");
        }
        System.out.println("minusTwoAsBoolean " + (t.minusTwo() & 0xff));
        System.out.println("minusTwoAsInt " + t.minusTwo());
        System.out.println("positiveAsInt " + b(t.positive(3)) + " " + b(t.positive(-100)));

        System.out.println("sIsZero0 " + b(JniTarget.sIsZero(0)));
        System.out.println("sIsZero9 " + b(JniTarget.sIsZero(9)));
        System.out.println("sByte " + JniTarget.sByte(100));
        System.out.println("sChar " + (int) JniTarget.sChar('x', 2));
        System.out.println("sShort " + JniTarget.sShort((short) -30000, (short) 10000));
        System.out.println("sInt " + JniTarget.sInt(997, 1997, 2997, 3997, 4997, 5997, 6997));
        System.out.println("sLong " + JniTarget.sLong(1L << 40, -3, 7));
        System.out.println("sFloat " + f(JniTarget.sFloat(0.25f, 1.25f, 2.25f, 3.25f, 4.25f, 5.25f)));
        System.out.println("sDouble " + d(JniTarget.sDouble(1.5, 3, 0.1)));
        System.out.println("sPick " + b(JniTarget.sPick(t, s, false) == s) + " " + b(JniTarget.sPick(t, s, true) == t));
        JniTarget.sSet(70);
        JniTarget.sSet(71);
        JniTarget.sSet(77);
        System.out.println("sGet " + JniTarget.sGet());
        Object[] a = {"arg0", "arg1", "arg2"};
        System.out.println("sCount " + JniTarget.sCount(a));
        System.out.println("sSecond " + b(JniTarget.sSecond(a) == a[1]));
    }
}
