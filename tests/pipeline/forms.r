/*
 * Every form of statement and declaration that prxparse and trx write, as a
 * C file of theirs would hold them; PipelineCompiles.EveryFormOfTheGeneratedText
 * checks it with KORVEX.H. The code section uses the forms the translator
 * is to write once its mends land (a return type in the head, asm("...")).
 */
#include "KORVEX.H"
Segment_t CODE_SEG_1;
Code_t label_3;
void far proc_7();
char var1_10 [ 6 ] = "Hello";
Word var1_20 [ 3 ] = {
	1, 2
	};
Byte var1_30 [ 100 ];
Byte var1_2a [ 4 ];
Word var1_2c [ 4 ];
void near *var1_40 = &var1_10;
Fun_far_t var1_44 = (Fun_far_t *) &proc_7;
Fun_t var1_48 = &proc_7;
Lab_t var1_4a [ 2 ] = { &label_3, &label_3 };
Lab_far_t var1_4e = (Lab_far_t *) &label_3;
Seg_t var1_52 = &CODE_SEG_1;
Dword var1_54 = 305419896l;
char var1_58 = 'A';
Byte var1_59 =  5;
Word var1_60 [ 1500 ];
DUP_INIT( var1_60, 1 );
void far *var5_12 = (void far *) &var1_10;

void far proc_7()
{
	int loc2; int loc0[3];
	ax = bx;
	al = *si;
	ax = *( Word *)si;
	bx[si] = al;
	bx[si + 0x10] = 1;
	bx[si - 4] = 2;
	ax = *( Word *)bx;
	ax = *( Word *)&bx[si + 2];
	al = ((Byte *)&loc2)[si];
	ax = *(Word *)&((Byte *)var1_2c)[bx];
	al = var1_2a[bx];
	al = var1_2a[bx + si];
	ax = *(Dword *)&loc2;
	ax = *( Word *)MK_FP(es , bx + si + 0x10);
	al = *MK_FP( es , 0x40 );
	ax = *(Word * )0x1234;
	ax = *(Word *)&var1_10;
	push(ax);
	ax = pop();
	xchg(ax, bx);
	xchg(al, ah);
	var1_40 = (void *)dx;
	xchg(dx, var1_40);
	while(ax = *(Word * )0x602, --*(Word * )0x602, ax)   {
		al = 1;
	};
	al=inportb(0x60);
	ax=inport(dx);
	outportb(dx,al);
	outport(0x43,ax);
	si = ( Word *)&bx[4];
	di = &bx[si + 2];
	bx =  &var1_10;
	es = FP_SEG(*(Dword *)&var1_54),
		di = FP_OFF(*(Dword *)&var1_54);
	ah = Flags();
	Set_flags(ah);
	Popf();
	Pushf();
	ax = 5 + bx;
	++ax;
	--al;
	ax = -ax;
	ax = ~ax;
	dx += CarryFlg;
	dx += (bx + CarryFlg );
	dx -= CarryFlg;
	ax==bx;
	ax &= 0xFF;
	ax & 1;
	ax |= bx;
	ax ^= ax;
	ax = 0;
	ax = (int) al;
	dx = (ax & 0x8000) ? 0xFFFF : 0;
	long_mul = ax * bx,
		ax = LWR_WRD( long_mul ),
		dx = HIGH_WRD( long_mul );
	ax = al * bl;
	al = ax / bl,
		ah =ax % bl;
	HIGH_WRD(long_div) = dx ,
		LWR_WRD(long_div) = ax ,
		ax = long_div / bx,
		dx = long_div % bx;
	asm("daa");
	ax >>= 1;
	ax >>= cl;
	ax <<= 1;
	CarryFlg = Lwr_bit(ax);
	CarryFlg = High_bit(ax);
	for( i = 0; i < cl; i++ ) { 
		CarryFlg = High_bit(ax);
		ax >>= 1;
		High_bit(ax) = CarryFlg;
		 } ;
	CarryFlg = Lwr_bit(al);
	al >>= 1;
	High_bit(al) |= CarryFlg;
	ax = CarryFlg | (ax << 1);
	*MK_FP( es , DirFlg ? di++ : di-- ) = DirFlg ?  *si++ : *si--;
	*MK_FP( es , DirFlg ? di++ : di-- ) = *MK_FP( cs, DirFlg ? si++ : si-- );
	*(int *)MK_FP(es, di) = *(int *)si,
		DirFlg ? di+=2, si+=2 : di-=2, si-=2;
	*(int *)MK_FP( es ,di ) = *(int *)MK_FP( cs , si ),
		DirFlg ? di+=2, si+=2 : di-=2, si-=2;
	al = DirFlg ? *si++ : *si--;
	al = *MK_FP( es , DirFlg ? si++ :si-- );
	ax = DirFlg ? *((int *)si++) : *((int *)si--);
	ax = *(int *)MK_FP( es , si );
		si +=DirFlg ? 2:-2 ;
	*MK_FP( es , DirFlg ? di++ : di--) = al;
	*(int *)MK_FP( es , DirFlg ? di +=2 : di -= 2 ) = ax;
	*MK_FP( es , DirFlg ? di++ : di-- ) == DirFlg ? *si++ : *si--;
	tmp1 =di ,di +=DirFlg ? 2:-2,
		tmp = si ,si +=DirFlg ? 2:-2 ,
		*(int *)MK_FP( es , tmp1 ) == *(int *)MK_FP( cs , tmp );
	*MK_FP( es , DirFlg ? di++ : di-- ) == al;
	tmp = di, di += DirFlg ? 2 : -2,
		*(int *)MK_FP( es , tmp ) == ax;
	while( cx-- )  {  
		*MK_FP( es , DirFlg ? di++ : di-- ) = DirFlg ?  *si++ : *si--;
	};
	while( cx-- )
		if( *MK_FP( es ,di ) == al)
			break;
		else
			DirFlg ? di-- :di++;
	while( cx-- )
		if( *(int *)MK_FP( es ,di ) != ax)
			break;
		else
			DirFlg ? di-=2 :di+=2;
	while( cx-- )
		if( *MK_FP( es ,di ) == *MK_FP( cs , si ))
			break;
		else
			DirFlg ? si-- ,di-- :si++ ,di++;
	while( cx-- )
		if( *(int *)MK_FP( es ,di ) == *(int *)si)
			break;
		else
			DirFlg ? si-=2 ,di-=2 :si+=2 ,di+=2;
	CarryFlg = UP;
	CarryFlg = DOWN;
	CarryFlg = !CarryFlg;
	DirFlg = UP;
	DirFlg = DOWN;
	disable();
	enable();
	proc_7();
	(*(FNC)*( Word *)bx)();
	(*(FAR_FNC)*( Dword *)bx)();
	(*(FNC)bx)();
	(*(FNC)var1_48)();
	if (ZerroFlg && SgnFlg && !OverflowFlg && ParityFlg && TRUE) goto_near  bx;
	if (ZeroFlg) goto_far  *(Dword *)&var1_54;
	if (SignFlg) goto_near  var1_4a[bx];
	al = bx[al];
	geninterrupt(0x21);
	ax = CODE_SEG_1;
	es = CODE_SEG_1;
	push(CODE_SEG_1);
	int arg0 = Stack_arg(0);
	char *arg1 = Stack_arg(2);
	ax = arg0 + *arg1;
	push(proc_7);
	bx = proc_7;
	push(&label_3);
	ax = &label_3;
	var1_48 = ax;
	es = FP_SEG(var1_44),
		di = FP_OFF(var1_44);
	goto  label_3;
label_3:
	return;
}
