package p;
public class TA { String m() { return "p/TA.m"; } public static String call(TA a) { return a.m(); } }
