package p;
public class D3 implements I1, I2 { }
