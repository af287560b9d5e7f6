package p;
public interface I2 extends I1 { default String m() { return "p/I2.m"; } }
